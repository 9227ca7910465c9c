#pragma once
// The auto-sliding banner: one full-width picture button per item, stacked, the next one brought
// to the front every `repeatInterval` seconds under a layer transition of `duration` seconds.
// Pictures load on the banner's own queue; a tap reports the item in front.
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "ui/KXImageLoadingOperation.h"

#include <memory>
#include <optional>
#include <string>

class KXAutoslidingView;

// Every answer is optional: nothing (or null) means "does not answer".
struct KXAutoslidingViewDataSource {
    virtual ~KXAutoslidingViewDataSource() = default;
    virtual std::optional<unsigned long> numberOfItemsInKXAutoslidingView(KXAutoslidingView*) { return std::nullopt; }
    virtual std::shared_ptr<UIImage> defaultImageForAutoslidingView_atIndex(KXAutoslidingView*, long)
    {
        return nullptr;
    }
    virtual std::optional<std::string> imageUrlForAutoslidingView_atIndex(KXAutoslidingView*, long)
    {
        return std::nullopt;
    }
};

struct KXAutoslidingViewDelegate {
    virtual ~KXAutoslidingViewDelegate() = default;
    virtual void kxAutoslidingView_didSelectedItemAtIndex(KXAutoslidingView* banner, long index)
    {
        (void)banner, (void)index;
    }
};

class KXAutoslidingView : public UIView, public CAAnimationDelegate, public ImageLoadRequester {
public:
    static constexpr int kButtonTagBase = 500;
    static constexpr double kButtonHeight = 50;

    ~KXAutoslidingView() override;
    void initWithFrame(CGRect frame) override;

    void reload();
    void animate();
    void animationDidStart(CAAnimation*) override { }
    void animationDidStop_finished(CAAnimation* animation, bool finished) override;
    static void removeAllAnimations(CALayer& layer);
    void buttonClicked(UIButton* sender);
    void imageDidLoad(const ImageDidLoadInfo& info) override;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setEnabled_animated(bool enabled, bool animated);

    std::shared_ptr<KXAutoslidingViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<KXAutoslidingViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<KXAutoslidingViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KXAutoslidingViewDelegate> delegate) { m_delegate = std::move(delegate); }

    unsigned long numberOfItems() const { return m_numberOfItems; }
    long currentIndex() const { return m_currentIndex; }
    // 0 top, 1 bottom, 2 left, any other right: the side the next picture comes from.
    long direction() const { return m_direction; }
    void setDirection(long direction) { m_direction = direction; }
    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    double repeatInterval() const { return m_repeatInterval; }
    void setRepeatInterval(double interval) { m_repeatInterval = interval; }
    // 0 push, 1 move in, 2 reveal, any other fade.
    long transitionType() const { return m_transitionType; }
    void setTransitionType(long type) { m_transitionType = type; }

private:
    void stopSliding();

    std::weak_ptr<KXAutoslidingViewDataSource> m_dataSource;
    std::weak_ptr<KXAutoslidingViewDelegate> m_delegate;
    unsigned long m_numberOfItems = 0;
    long m_direction = 2;
    double m_duration = 1.0;
    double m_repeatInterval = 5.0;
    long m_transitionType = 3;
    bool m_enabled = false;
    long m_currentIndex = 0;
    std::unique_ptr<NSOperationQueue> m_operationQueue;
};
