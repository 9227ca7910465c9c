#pragma once
// The page of one shop, opened from the shop lists, the home screens' recommended shops and
// search results with the ShopRecord the list delivered. The opener makes itself the page's
// delegate and slides the navigation strip away before the push and back in when the page tells
// it, just before its pop, with kxViewControllerWillBePopped.
#include "platform/foundation/Value.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>
#include <vector>

class ShopViewController_Shop : public KXViewController {
public:
    // Keeps the record (each key and value goes to the debug log) and takes the pictures from
    // "imageUrls"; no segment is chosen yet and the list starts at page 1.
    void initWithShop(const Value& shop);

    // The table stops calling into the page before the page leaves, then the base back runs.
    void back() override;

    const Value& shop() const { return m_shop; }
    const std::vector<std::string>& pictures() const { return m_pictures; }
    // -1 while no segment is chosen.
    int selectedSegment() const { return m_selectedSegment; }
    int page() const { return m_page; }
    // The page's list; null until the page builds it.
    const std::shared_ptr<KXTableView>& tableView() const { return m_tableView; }
    void setTableView(std::shared_ptr<KXTableView> tableView) { m_tableView = std::move(tableView); }

private:
    Value m_shop = Value::object();
    std::vector<std::string> m_pictures;
    int m_selectedSegment = -1;
    int m_page = 1;
    std::shared_ptr<KXTableView> m_tableView;
};
