#pragma once
// The page of one item: a news item, a product or supply, or a demand. Every list and the home
// screens open it with the item's record as the list delivered it and the item's DetailType; the
// opener makes itself the page's delegate, slides the navigation strip away before the push and
// back in when the page tells it, just before its pop, with kxViewControllerWillBePopped.
#include "platform/foundation/Value.h"
#include "ui/KXViewController.h"

#include <string>
#include <vector>

// What kind of item a page shows; every opener of an item page passes one.
enum DetailType : int { DetailTypeNews = 0, DetailTypeProduct = 1, DetailTypeDemand = 2 };

class DetailViewController_Shop : public KXViewController {
public:
    // Keeps the record and the type; a product (type 1) takes its pictures from "imageUrls".
    void initWithType_detail(int type, const Value& detail);

    int type() const { return m_type; }
    const Value& detail() const { return m_detail; }
    // The product's attributes; empty until the page asks for them.
    const Value& attributes() const { return m_attributes; }
    const std::vector<std::string>& pictures() const { return m_pictures; }

private:
    int m_type = DetailTypeNews;
    Value m_detail = Value::object();
    Value m_attributes = Value::array();
    std::vector<std::string> m_pictures;
};
