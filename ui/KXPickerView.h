#pragma once
// KXPickerView: a picker sheet with a Done bar, in a window of its own above the
// application's window. It slides up from the bottom of the screen and lives
// until Done, even after its creator has let it go:
//
//   auto sheet = alloc<KXPickerView>();
//   sheet->initWithFrame(UIScreen::mainScreen().bounds());
//   sheet->setDelegate(self); sheet->setDataSource(self);
//   sheet->show();                      // the creator may drop its reference now
//   sheet->selectRow_inComponent_animated(row, 0, false);
//
// Done tells the delegate (which reads selectedRowInComponent then), gives the
// key window back to the application's window and lets the sheet go. A sheet still
// up when the application ends lets go of itself then, without a word to anyone.

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UIToolbar.h"
#include "platform/uikit/UIWindow.h"

#include <memory>
#include <optional>
#include <string>

class KXPickerView;
class UIBarButtonItem;

struct KXPickerViewDataSource {
    virtual ~KXPickerViewDataSource() = default;
    virtual long numberOfComponentsInKXPickerView(KXPickerView* pickerView) = 0;
    virtual long kxPickerView_numberOfRowsInComponent(KXPickerView* pickerView, long component) = 0;
};

// All optional: a title left unanswered shows an empty row.
struct KXPickerViewDelegate {
    virtual ~KXPickerViewDelegate() = default;
    virtual std::optional<std::string> kxPickerView_titleForRow_forComponent(KXPickerView* pickerView, long row,
                                                                             long component)
    {
        (void)pickerView, (void)row, (void)component;
        return std::nullopt;
    }
    virtual void kxPickerView_didSelectRow_inComponent(KXPickerView* pickerView, long row, long component)
    {
        (void)pickerView, (void)row, (void)component;
    }
    virtual void kxPickerViewDidFinishSelection(KXPickerView* pickerView) { (void)pickerView; }
};

class KXPickerView : public UIWindow, public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    ~KXPickerView() override;

    // `frame` is the screen's bounds: the bar and the wheels start just below
    // its bottom edge, so they end flush with it on any screen height.
    void initWithFrame(CGRect frame) override;

    // Keeps the sheet alive until Done, turns it to the status bar's
    // orientation, makes it the key window and slides the bar and wheels up.
    void show();
    // The Done button's action.
    void done(UIBarButtonItem* sender);
    // UIApplicationWillTerminateNotification.
    void applicationWillTerminate();

    void reloadData();
    void reloadComponent(long component);
    long selectedRowInComponent(long component);
    void selectRow_inComponent_animated(long row, long component, bool animated);

    std::shared_ptr<KXPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KXPickerViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<KXPickerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<KXPickerViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }

    const std::shared_ptr<UIImageView>& ivBackground() const { return m_ivBackground; }
    const std::shared_ptr<UIPickerView>& pickerView() const { return m_pickerView; }
    const std::shared_ptr<UIToolbar>& toolbar() const { return m_toolbar; }

    // The turn of the sheet for a status bar orientation, in radians.
    static double rotationForOrientation(UIInterfaceOrientation orientation);

    // UIPickerViewDataSource / UIPickerViewDelegate: answered from the sheet's own.
    long numberOfComponentsInPickerView(UIPickerView* pickerView) override;
    long pickerView_numberOfRowsInComponent(UIPickerView* pickerView, long component) override;
    std::optional<std::string> pickerView_titleForRow_forComponent(UIPickerView* pickerView, long row,
                                                                   long component) override;
    void pickerView_didSelectRow_inComponent(UIPickerView* pickerView, long row, long component) override;

    static constexpr int kBackgroundTag = 1;
    static constexpr int kToolbarTag = 2;
    static constexpr double kToolbarHeight = 44;
    static constexpr double kPickerHeight = 216;
    // How far the bar and the wheels travel up: both together, to the bottom edge.
    static constexpr double kSlide = 260;

private:
    std::weak_ptr<KXPickerViewDelegate> m_delegate;
    std::weak_ptr<KXPickerViewDataSource> m_dataSource;
    std::shared_ptr<UIImageView> m_ivBackground;
    std::shared_ptr<UIPickerView> m_pickerView;
    std::shared_ptr<UIToolbar> m_toolbar;
    // The sheet's hold on itself between show and done.
    std::shared_ptr<KXPickerView> m_keepAlive;
};
