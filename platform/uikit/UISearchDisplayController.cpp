#include "platform/uikit/UISearchDisplayController.h"

#include "platform/uikit/UIViewController.h"

void UISearchDisplayController::initWithSearchBar_contentsController(std::shared_ptr<UISearchBar> searchBar,
                                                                     std::weak_ptr<UIViewController> contentsController)
{
    m_bar = std::move(searchBar);
    m_contents = std::move(contentsController);
    if (m_bar)
        m_bar->setObserver(std::static_pointer_cast<UISearchBar::Observer>(shared_from_this()));
    m_dimming = alloc<UIView>();
    m_dimming->initWithFrame(CGRectZero);
    m_dimming->setBackgroundColor(UIColor::colorWithWhite_alpha(0, 0.8));
}

std::shared_ptr<UITableView> UISearchDisplayController::searchResultsTableView()
{
    if (!m_table) {
        m_table = alloc<UITableView>();
        m_table->initWithFrame_style(CGRectZero, UITableViewStyle::Plain);
        m_table->setDataSource(m_resultsDataSource);
        m_table->setDelegate(m_resultsDelegate);
        m_noResults = alloc<UILabel>();
        // As wide as the table, and growing with it: the table starts zero-sized, and a label
        // that started wider would keep the difference (its text centred off to the right).
        m_noResults->initWithFrame(CGRectMake(0, 44, m_table->bounds().size.width, 44));
        m_noResults->setBackgroundColor(UIColor::clearColor());
        m_noResults->setTextAlignment(NSTextAlignment::Center);
        m_noResults->setFont(UIFont::boldSystemFontOfSize(20));
        m_noResults->setTextColor(UIColor::grayColor());
        m_noResults->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        m_table->addSubview(m_noResults);
        if (auto d = delegate())
            d->searchDisplayController_didLoadSearchResultsTableView(this, m_table.get());
    }
    return m_table;
}

std::shared_ptr<UILabel> UISearchDisplayController::noResultsLabel()
{
    searchResultsTableView();
    return m_noResults;
}

void UISearchDisplayController::setSearchResultsDataSource(std::weak_ptr<UITableViewDataSource> dataSource)
{
    m_resultsDataSource = dataSource;
    if (m_table)
        m_table->setDataSource(std::move(dataSource));
}

void UISearchDisplayController::setSearchResultsDelegate(std::weak_ptr<UITableViewDelegate> delegate)
{
    m_resultsDelegate = delegate;
    if (m_table)
        m_table->setDelegate(std::move(delegate));
}

std::shared_ptr<UIView> UISearchDisplayController::hostView() const
{
    if (auto contents = m_contents.lock())
        return contents->view();
    return m_bar ? m_bar->superview() : nullptr;
}

CGRect UISearchDisplayController::contentFrameBelowBar() const
{
    auto host = hostView();
    if (!host || !m_bar)
        return CGRectZero;
    CGRect bar = m_bar->superview() ? m_bar->convertRect_toView(m_bar->bounds(), host.get()) : m_bar->frame();
    CGRect b = host->bounds();
    double top = CGRectGetMaxY(bar);
    return {{b.origin.x, top}, {b.size.width, std::max(0.0, CGRectGetMaxY(b) - top)}};
}

bool UISearchDisplayController::isShowingResultsTable() const
{
    return m_table && m_table->superview() && !m_table->isHidden();
}

void UISearchDisplayController::updateResultsVisibility()
{
    auto host = hostView();
    if (!m_active || !host) {
        if (m_table)
            m_table->removeFromSuperview();
        m_dimming->removeFromSuperview();
        return;
    }
    auto table = searchResultsTableView();
    CGRect frame = contentFrameBelowBar();
    m_dimming->setFrame(frame);
    table->setFrame(frame);
    bool showTable = !m_bar->text().empty();
    if (showTable) {
        m_dimming->removeFromSuperview();
        if (table->superview() != host)
            host->addSubview(table);
        table->setHidden(false);
    } else {
        if (table->superview())
            table->removeFromSuperview();
        if (m_dimming->superview() != host)
            host->addSubview(m_dimming);
    }
    // The bar stays above what covers the content.
    if (m_bar->superview() == host)
        host->bringSubviewToFront(m_bar);
}

void UISearchDisplayController::setActive_animated(bool active, bool animated)
{
    if (active == m_active)
        return;
    auto self = shared_from_this();
    unsigned generation = ++m_generation;
    std::weak_ptr<UISearchDisplayController> weak = self;
    if (active) {
        if (auto d = delegate())
            d->searchDisplayControllerWillBeginSearch(this);
        m_active = true;
        m_bar->setShowsCancelButton_animated(true, animated);
        updateResultsVisibility();
        auto didBegin = [weak, generation] {
            auto me = weak.lock();
            if (!me || me->m_generation != generation || !me->m_active)
                return;
            if (auto d = me->delegate())
                d->searchDisplayControllerDidBeginSearch(me.get());
        };
        if (animated) {
            m_dimming->setAlpha(0);
            UIView::animateWithDuration_animations_completion(
                kAnimationDuration, [this] { m_dimming->setAlpha(1); }, [didBegin](bool) { didBegin(); });
        } else {
            didBegin();
        }
        return;
    }
    if (auto d = delegate())
        d->searchDisplayControllerWillEndSearch(this);
    m_active = false;
    m_bar->setShowsCancelButton_animated(false, animated);
    m_bar->resignFirstResponder();
    updateResultsVisibility();
    auto didEnd = [weak, generation] {
        auto me = weak.lock();
        if (!me || me->m_generation != generation || me->m_active)
            return;
        if (auto d = me->delegate())
            d->searchDisplayControllerDidEndSearch(me.get());
    };
    if (animated)
        RunLoop::main().schedule(kAnimationDuration, didEnd);
    else
        didEnd();
}

void UISearchDisplayController::searchBarDidBeginEditing(UISearchBar*) { setActive_animated(true, true); }

void UISearchDisplayController::searchBarTextDidChange(UISearchBar* bar)
{
    if (!m_active)
        return;
    auto self = shared_from_this();
    auto d = delegate();
    bool reload = !d || d->searchDisplayController_shouldReloadTableForSearchString(this, bar->text());
    updateResultsVisibility();
    if (reload && m_table)
        m_table->reloadData();
}

void UISearchDisplayController::searchBarScopeDidChange(UISearchBar* bar)
{
    if (!m_active)
        return;
    auto self = shared_from_this();
    auto d = delegate();
    bool reload =
        !d || d->searchDisplayController_shouldReloadTableForSearchScope(this, bar->selectedScopeButtonIndex());
    if (reload && m_table)
        m_table->reloadData();
}

void UISearchDisplayController::searchBarCancelled(UISearchBar*) { setActive_animated(false, true); }
