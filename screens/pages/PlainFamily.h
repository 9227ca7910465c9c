#pragma once
// What the plain family's pages share: the mark that tells the member gate to send a guest to the
// plain log-in screen, their requests without "ver" and "os", and their product row.
#include "data/PortalOperations.h"
#include "platform/foundation/Value.h"

#include <memory>

class UITableView;
class UITableViewCell;

// Carried by the plain family's pages.
struct PlainFamilyPage {
    virtual ~PlainFamilyPage() = default;
};

namespace plain_family {

// The request as the plain pages send it: without "ver" and "os".
PortalRequest withoutVersion(PortalRequest request);

// The plain product row (80 points) of an ItemRecord, dequeued from `table` as "supplyCell":
// name, description, price, favourite count, the recommended mark and the first picture.
std::shared_ptr<UITableViewCell> productRow(UITableView& table, const Value& item);

}  // namespace plain_family
