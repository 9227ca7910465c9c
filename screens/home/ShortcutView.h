#pragma once
// The shortcut grid: four keys in two rows, each a button background with a picture and a title,
// filled from a data source and reporting taps to a delegate. Pictures load on the grid's own
// queue. Cells are tagged 100 + index; inside a cell the button is tag 1, the picture tag 2 and
// the title tag 3.
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"
#include "ui/KXImageLoadingOperation.h"

#include <memory>
#include <optional>
#include <string>

class ShortcutView;

// Every answer is optional: nothing (or null) means "does not answer".
struct ShortcutViewDataSource {
    virtual ~ShortcutViewDataSource() = default;
    virtual long numberOfItemsInShortcutView(ShortcutView*) { return -1; }
    virtual std::optional<std::string> shortcutView_titleForItemAtIndex(ShortcutView*, long) { return std::nullopt; }
    virtual std::shared_ptr<UIImage> shortcutView_defaultImageForItemAtIndex(ShortcutView*, long) { return nullptr; }
    virtual std::optional<std::string> shortcutView_imageUrlForItemAtIndex(ShortcutView*, long) { return std::nullopt; }
};

struct ShortcutViewDelegate {
    virtual ~ShortcutViewDelegate() = default;
    virtual void shortcutView_didSelectItemAtIndex(ShortcutView* view, long index) { (void)view, (void)index; }
};

class ShortcutView : public UIView, public ImageLoadRequester {
public:
    static constexpr int kCellTagBase = 100;
    static constexpr int kButtonTag = 1;
    static constexpr int kImageTag = 2;
    static constexpr int kTitleTag = 3;
    static constexpr int kCellCount = 4;
    static constexpr double kCellHeight = 52.5;

    ~ShortcutView() override;
    void initWithFrame(CGRect frame) override;
    void reloadData();
    void imageDidLoad(const ImageDidLoadInfo& info) override;
    void buttonClickedInShortcutKeysView(UIButton* sender);

    std::shared_ptr<ShortcutViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ShortcutViewDelegate> delegate) { m_delegate = std::move(delegate); }
    // Setting the data source does not reload.
    std::shared_ptr<ShortcutViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<ShortcutViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    long countOfItems() const { return m_countOfItems; }
    void setCountOfItems(long count) { m_countOfItems = count; }

private:
    std::weak_ptr<ShortcutViewDelegate> m_delegate;
    std::weak_ptr<ShortcutViewDataSource> m_dataSource;
    long m_countOfItems = 0;
    std::unique_ptr<NSOperationQueue> m_operationQueue;
};
