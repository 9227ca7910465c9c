#pragma once
// The professional home template: under the home tab's navigation bar (logo and search button) a
// three-dimensional carousel of the special topics of the menu configuration's "topic" section,
// with the centred topic's name above it and a counter under it. A tap on the centred card opens
// the topic's page. The search is the home tab's; apart from it the screen sends no request.
#include "platform/uikit/CarouselView.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/home/TurnwheelImageView.h"

class UILabel;

class HomepageViewController_Professional : public HomepageViewController_Shop_Template2,
                                            public CarouselDataSource,
                                            public CarouselDelegate,
                                            public TurnwheelImageViewDelegate {
public:
    ~HomepageViewController_Professional() override;

    void reloadMenus() override;

    long numberOfItemsInCarousel(CarouselView* carousel) override;
    std::optional<long> numberOfVisibleItemsInCarousel(CarouselView* carousel) override;
    std::shared_ptr<UIView> carousel_viewForItemAtIndex_reusingView(CarouselView* carousel, long index,
                                                                    std::shared_ptr<UIView> view) override;
    bool carousel_shouldSelectItemAtIndex(CarouselView* carousel, long index) override;
    void carousel_didSelectItemAtIndex(CarouselView* carousel, long index) override;
    void carouselDidScroll(CarouselView* carousel) override;

    void TurnwheelImageViewDidTapped(TurnwheelImageView* view) override;

    // The search moves the carousel aside and makes it and both labels transparent.
    std::shared_ptr<UIView> listTableForSearch() override;
    void searchWillOpen() override;
    void searchDidClose() override;

    const std::shared_ptr<CarouselView>& carousel() const { return m_carousel; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UILabel>& label() const { return m_label; }

    // The height of a topic card and the width of its item.
    static constexpr double kCardHeight = 286, kCardWidth = 224;

protected:
    void buildContent() override;

private:
    void showTopic(long index);
    void openTopic(long index);

    std::shared_ptr<CarouselView> m_carousel;
    std::shared_ptr<UILabel> m_titleLabel, m_label;
};
