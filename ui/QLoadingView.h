#pragma once
// QLoadingView: the shared loading board. A dark board image with a spinner
// (or a picture) and two lines of text; in modal form it also dims the view
// behind it and takes its touches. It fades in and out over one second and
// can hide itself two seconds after it was shown. One board serves the whole
// application: showing it again moves it to the new view.

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

class UIImage;

class QLoadingView : public UIView {
public:
    // The board is a 200×200 view until it is first shown.
    static std::shared_ptr<QLoadingView> shareInstance();

    static void showInView_image_info_animated_modeled_autoHide(const std::shared_ptr<UIView>& view,
                                                                std::shared_ptr<UIImage> image, const std::string& info,
                                                                bool animated, bool modeled, bool autoHide);
    // Not animated, not modal.
    static void showImage_info_autoHide_inView(std::shared_ptr<UIImage> image, const std::string& info, bool autoHide,
                                               const std::shared_ptr<UIView>& view);
    // "Loading..." with the spinner, animated and modal, staying until hidden.
    static void showDefaultLoadingViewInView(const std::shared_ptr<UIView>& view);
    static void hideWithAnimated(bool animated);

    void initWithFrame(CGRect frame) override;

    // Fades out over a second, then leaves its view; nothing when in no view.
    void hideWithAnimate();
    // hideWithAnimate two seconds from now.
    void autoHide();
    // A picture replaces the spinner; nil brings the spinner back.
    void setImage(std::shared_ptr<UIImage> image);
    void setInfo(const std::string& info);
    // Modal: dims and fills the view. Otherwise: only the board, centred.
    void setModelInView(bool modeled);

    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UILabel>& labelInfo() const { return m_labelInfo; }
    const std::shared_ptr<UIImageView>& boardView() const { return m_boardView; }
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return m_activityView; }

    static constexpr double kFadeDuration = 1.0;
    static constexpr double kAutoHideDelay = 2.0;

private:
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UILabel> m_labelInfo;
    std::shared_ptr<UIImageView> m_boardView;
    std::shared_ptr<UIActivityIndicatorView> m_activityView;
};
