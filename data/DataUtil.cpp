/*
 * Three separate jobs live side by side here: dumping nested values and view trees to the debug
 * log by recursion, finding the device's network addresses, and making up sample records. The
 * address part works in a fixed order under one mutex: a process-wide table is emptied, filled
 * with IPv4 entries, then given the hardware addresses that match by name. The sample part
 * combines fixed texts, running numbers and a random generator kept per thread.
 */
#include "data/DataUtil.h"

#include "data/NSObjectAdditions.h"
#include "platform/foundation/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <random>

namespace {

// A negative level counts as 0, because converted to an unsigned size it would ask for an enormous
// string. Level 2 gives eight blanks.
std::string indentOf(int level) { return std::string(static_cast<std::size_t>(level < 0 ? 0 : level) * 4, ' '); }

// The platform's text form of a number in a rectangle ("%g").
std::string number(double v)
{
    // "%g" keeps six significant digits: 320.0 becomes "320" and 1234567 becomes "1.23457e+06", so
    // the text stays well inside the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

// Recurses one level deeper for each nested container. A value that matches none of the branches
// leaves no line at all.
void DataUtil::nslog_level(const Value& object, int level)
{
    const std::string indent = indentOf(level);
    if (object.is_string()) {
        logging::debug("%@%@", indent, object.get_ref<const std::string&>());
    } else if (value::isData(object)) {
        logging::debug("%@%@", indent, value::description(object));
    } else if (value::isNumber(object)) {
        logging::debug("%@%@", indent, value::description(object));
    } else if (object.is_array()) {
        logging::debug("%@[", indent);
        for (const Value& element : object)
            nslog_level(element, level + 1);
        logging::debug("%@]", indent);
    } else if (object.is_object()) {
        logging::debug("%@{", indent);
        for (auto it = object.begin(); it != object.end(); ++it) {
            const Value v = NSObjectAdditions::objectForKey_inDictionary(it.key(), object);
            if (v.is_string() || value::isData(v) || value::isNumber(v)) {
                logging::debug("%@    %@:%@", indent, it.key(), value::description(v));
            } else if (v.is_array() || v.is_object()) {
                // The key gets a line of its own and the container's bracket follows on the next
                // one. At level 0, {"a":{"b":1}} prints "{", "    a:", "    {", "        b:1", "
                // }" and "}".
                logging::debug("%@    %@:", indent, it.key());
                nslog_level(v, level + 1);
            }
        }
        logging::debug("%@}", indent);
    }
}

// A view is logged before its subviews and closed after them, so the nesting can be read from the
// log; a view without subviews still gets both lines.
void DataUtil::nslog_level(const DataUtilView& view, int level)
{
    const std::string indent = indentOf(level);
    const std::string frame =
        "{{" + number(view.x) + ", " + number(view.y) + "}, {" + number(view.width) + ", " + number(view.height) + "}}";
    logging::debug("%@<%@,tag=%d,frame=%@>", indent, view.className, view.tag, frame);
    for (const auto& subview : view.subviews)
        nslog_level(subview, level + 1);
    logging::debug("%@</%@>", indent, view.className);
}

// ---- the device's address ----------------------------------------------------------------

namespace {

// The interface table the three steps below share: name, IPv4 address as text
// and as a value in network byte order, hardware address.
constexpr int kMaxInterfaces = 32;
struct InterfaceTable {
    std::string names[kMaxInterfaces];
    std::string addresses[kMaxInterfaces];
    std::uint32_t addressValues[kMaxInterfaces] = {};
    std::string hardwareAddresses[kMaxInterfaces];
    // Slots 0 to count - 1 are in use, and one index means the same interface in all the arrays. A
    // hardware address stays empty when no link entry matches the name.
    int count = 0;
};

std::mutex& tableMutex()
{
    static std::mutex mutex;
    return mutex;
}

InterfaceTable& table()
{
    // Built on first use and shared by the whole process, so it may be touched only while
    // tableMutex() is held.
    static InterfaceTable shared;
    return shared;
}

// The reset has to come before filling: the IPv4 step appends at count, and the hardware step
// writes only into empty slots, so old entries would otherwise survive.
void clearInterfaceTable(InterfaceTable& t) { t = InterfaceTable(); }

void fillIPv4Addresses(InterfaceTable& t)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        logging::error("ioctl error: %@", std::string(std::strerror(errno)));
        return;
    }
    std::string lastName;
    // The bound on count keeps the writes inside the fixed arrays; interfaces beyond the 32nd slot
    // are ignored.
    for (ifaddrs* entry = list; entry && t.count < kMaxInterfaces; entry = entry->ifa_next) {
        // The system may list an interface with a null address, so the pointer is tested before
        // the family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_name)
            continue;
        std::string name = entry->ifa_name;
        // An alias such as "eth0:1" is cut to "eth0". Without a colon find returns npos and the
        // whole name stays.
        name = name.substr(0, name.find(':'));
        // Compares with the previous IPv4 entry only, so the first address in a run of equal names
        // is the one kept.
        if (name == lastName)
            continue;
        // Remembered before the up test, so when the first entry of a name is down, the entries of
        // that name directly after it are passed over too.
        lastName = name;
        if (!(entry->ifa_flags & IFF_UP))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        t.names[t.count] = name;
        t.addresses[t.count] = text;
        t.addressValues[t.count] = address->sin_addr.s_addr;
        ++t.count;
    }
    // The list belongs to this function once getifaddrs succeeds. The names and addresses were
    // copied into the table, so nothing points into it after this.
    freeifaddrs(list);
}

void fillHardwareAddresses(InterfaceTable& t)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        logging::error("ioctl error: %@", std::string(std::strerror(errno)));
        return;
    }
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Six bytes are printed below, so links with a shorter hardware address are left out.
        if (link->sll_halen < 6)
            continue;
        // Six pairs of digits and five colons make 17 characters, plus the terminator.
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", link->sll_addr[0], link->sll_addr[1],
                      link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
        // Only names that the IPv4 step stored can match, which is why that step has to run first.
        // The break gives one link entry to one slot.
        for (int i = 0; i < t.count; ++i) {
            if (t.names[i] == entry->ifa_name && t.hardwareAddresses[i].empty()) {
                t.hardwareAddresses[i] = text;
                break;
            }
        }
    }
    freeifaddrs(list);
}

}  // namespace

// Reads the interfaces afresh on each call. The lock is held until the result has been copied out
// of the shared table, so a parallel call cannot clear it halfway.
std::string DataUtil::ip()
{
    std::lock_guard lock(tableMutex());
    InterfaceTable& t = table();
    clearInterfaceTable(t);
    fillIPv4Addresses(t);
    fillHardwareAddresses(t);
    // Slot 1 is the second stored interface: with "lo" and "wlan0" up, in that order, the result
    // is the address of "wlan0". One entry, or a failed listing, gives "".
    return t.count > 1 ? t.addresses[1] : std::string();
}

// Trims the answer, lets inet_pton judge it and writes the parsed bytes back with inet_ntop, so
// different spellings of an address come out alike: "2001:DB8:0:0:0:0:0:1" becomes "2001:db8::1".
std::string DataUtil::publicAddressOf(const std::string& answer)
{
    const std::size_t first = answer.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    const std::string text = answer.substr(first, answer.find_last_not_of(" \t\r\n") - first + 1);
    // The longest written IPv6 address (with an IPv4 tail) is 45 characters.
    if (text.size() > INET6_ADDRSTRLEN || text.find('\0') != std::string::npos)
        return "";
    char written[INET6_ADDRSTRLEN] = {};
    unsigned char bytes[sizeof(in6_addr)];
    // inet_pton returns 1 only if the whole text is a literal of that family. The byte buffer has
    // the IPv6 size, which also holds the four bytes of IPv4.
    for (int family : {AF_INET, AF_INET6})
        if (inet_pton(family, text.c_str(), bytes) == 1 && inet_ntop(family, bytes, written, sizeof written))
            return written;
    return "";
}

// ---- sample records ------------------------------------------------------------------------

namespace {

std::mt19937& generator()
{
    // One generator per thread, seeded once, so the sample functions need no lock.
    thread_local std::mt19937 g{std::random_device{}()};
    return g;
}

// Gives 0 to n - 1. n must be positive, as the remainder by zero is undefined.
int randomBelow(int n) { return static_cast<int>(generator()() % static_cast<unsigned>(n)); }

// The "% 6" in nameAt and the "% 4" in shops() repeat the lengths of these two arrays and must
// change with them.
const char* const kNames[] = {"西湖龙井", "安溪铁观音", "普洱熟茶", "祁门红茶", "碧螺春", "武夷岩茶"};
const char* const kShops[] = {"杭州茶行", "福建茶叶商行", "云南普洱庄", "安徽茶业"};

std::string nameAt(int i) { return kNames[i % 6]; }

Value itemRecords(int count, const char* kind)
{
    Value list = Value::array();
    for (int i = 0; i < count; ++i) {
        Value record = Value::object();
        record["id"] = std::to_string(1000 + i);
        record["title"] = nameAt(i) + kind;
        record["shopid"] = std::to_string(10 + randomBelow(20));
        record["price"] = std::to_string(10 + randomBelow(500)) + ".00";
        record["imageUrls"] = DataUtil::randomImageUrl() + "," + DataUtil::randomImageUrl();
        // Months run from 01 to 09 and days from 10 to 19, so the pieces always form a real date.
        record["created"] = "2013-0" + std::to_string(1 + randomBelow(9)) + "-1" + std::to_string(randomBelow(10));
        list.push_back(record);
    }
    return NSObjectAdditions::confuse(list);
}

}  // namespace

std::string DataUtil::randomImageUrl()
{
    return "http://127.0.0.1/pictures/sample" + std::to_string(1 + randomBelow(9)) + ".jpg";
}

Value DataUtil::imageUrls()
{
    Value list = Value::array();
    for (int i = 0; i < 5; ++i)
        list.push_back(randomImageUrl());
    return list;
}

Value DataUtil::supplies() { return itemRecords(8, "供应"); }
Value DataUtil::demands() { return itemRecords(8, "求购"); }
Value DataUtil::newses() { return itemRecords(8, "资讯"); }

Value DataUtil::shops()
{
    Value list = Value::array();
    for (int i = 0; i < 6; ++i)
        list.push_back(Value{{"shopId", std::to_string(10 + i)},
                             {"shopname", kShops[i % 4]},
                             {"logo", randomImageUrl()},
                             {"tel", "0571-8888000" + std::to_string(i)}});
    return NSObjectAdditions::confuse(list);
}

Value DataUtil::messages()
{
    Value list = Value::array();
    // Only odd indexes get a link, which are the messages with ids 2 and 4.
    for (int i = 0; i < 5; ++i)
        list.push_back(Value{{"id", std::to_string(i + 1)},
                             {"title", "新茶上市通知" + std::to_string(i + 1)},
                             {"url", i % 2 ? "http://127.0.0.1/news/" + std::to_string(i) : ""}});
    return list;
}

Value DataUtil::advertisements()
{
    Value list = Value::array();
    for (int i = 0; i < 4; ++i)
        list.push_back(Value{{"pic", randomImageUrl()}, {"url", "http://127.0.0.1/ad/" + std::to_string(i)}});
    return list;
}

Value DataUtil::shortcuts()
{
    Value list = Value::array();
    // Types cycle through 1 to 4, so each occurs twice; the last two titles repeat the first two.
    for (int i = 0; i < 8; ++i)
        list.push_back(Value{{"title", nameAt(i)}, {"pic", randomImageUrl()}, {"type", std::to_string(1 + i % 4)}});
    return list;
}

Value DataUtil::orders()
{
    Value list = Value::array();
    for (int i = 0; i < 4; ++i)
        list.push_back(Value{{"orderid", std::to_string(500 + i)},
                             {"orderno", "2013" + std::to_string(100000 + i)},
                             {"company_id", std::to_string(10 + i)},
                             {"total", std::to_string(20 * (i + 1)) + ".00"}});
    return list;
}

Value DataUtil::comments()
{
    Value list = Value::array();
    // The day is a fixed "0" and one digit, which holds for at most nine comments.
    for (int i = 0; i < 6; ++i)
        list.push_back(Value{{"cache_username", "会员" + std::to_string(i + 1)},
                             {"message", nameAt(i) + "很好喝"},
                             {"created", "2013-05-0" + std::to_string(1 + i) + " 10:00:00"}});
    return NSObjectAdditions::confuse(list);
}
