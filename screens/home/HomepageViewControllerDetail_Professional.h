#pragma once
// The special-topic page: opened for one topic of the professional home template, it asks the
// portal for the topic's pages ("GetSpecialTopic") and shows them as cards in a flat carousel, one
// card per screen width, each with the page's picture, its position and its text. A closing card
// after the last page invites the user to see more; its button follows the topic's deep link to
// the tab that holds the linked content.
#include "platform/uikit/CarouselView.h"
#include "screens/home/TurnwheelImageView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class UIButton;

class HomepageViewControllerDetail_Professional : public KXViewController,
                                                  public CarouselDataSource,
                                                  public CarouselDelegate,
                                                  public TurnwheelImageViewDelegate {
public:
    ~HomepageViewControllerDetail_Professional() override;
    void initWithTitle(const std::string& title);

    const std::string& title() const { return m_title; }
    const Value& dicMaticContent() const { return m_dicMaticContent; }
    void setDicMaticContent(Value topic) { m_dicMaticContent = std::move(topic); }
    // The pages of the last reply; null until then.
    const Value& dataSourceForContent() const { return m_dataSourceForContent; }
    const std::shared_ptr<CarouselView>& carousel() const { return m_carousel; }

    void viewDidLoad() override;
    void setNavigationItem() override;
    void setBarHided(bool hided);
    void sendInsidePagesRequest();
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    long numberOfItemsInCarousel(CarouselView* carousel) override;
    std::optional<long> numberOfVisibleItemsInCarousel(CarouselView* carousel) override;
    std::shared_ptr<UIView> carousel_viewForItemAtIndex_reusingView(CarouselView* carousel, long index,
                                                                    std::shared_ptr<UIView> view) override;
    bool carousel_shouldSelectItemAtIndex(CarouselView* carousel, long index) override;
    void carousel_didSelectItemAtIndex(CarouselView* carousel, long index) override;

    void TurnwheelImageViewDidTapped(TurnwheelImageView* view) override;
    // The closing card's button.
    void submit(UIButton* sender);

    // The page card's picture, the top of its white panel, and the closing card's button tag.
    static constexpr double kPictureHeight = 282;
    static constexpr int kMoreButtonTag = 1500;

private:
    std::shared_ptr<UIView> pageCard(const Value& page, long index, long cards, CGRect frame);
    std::shared_ptr<UIView> closingCard(CGRect frame);

    std::string m_title;
    Value m_dicMaticContent = Value::object();
    Value m_dataSourceForContent;
    std::shared_ptr<CarouselView> m_carousel;
};
