#pragma once
// DataUtil: the debug dump of records and view trees, the device's IPv4
// address, and random sample records for trying screens without a server.

#include "platform/foundation/Value.h"

#include <string>
#include <vector>

// A view as the dump shows it. DataUtil::describeView builds one from any view
// type with className(), tag(), frame() and subviews(), so the data services
// need not know the toolkit.
struct DataUtilView {
    std::string className;
    int tag = 0;
    double x = 0, y = 0, width = 0, height = 0;
    std::vector<DataUtilView> subviews;
};

class DataUtil {
public:
    // The dump at level 0: texts, numbers, data, arrays and dictionaries, one
    // log line each, indented four blanks per level. Dictionary values are
    // read with the safe lookup, so a null or "null" value shows as nothing.
    static void nslog(const Value& object) { nslog_level(object, 0); }
    static void nslog_level(const Value& object, int level);
    static void nslog(const DataUtilView& view) { nslog_level(view, 0); }
    static void nslog_level(const DataUtilView& view, int level);

    template <class View> static DataUtilView describeView(const View& view)
    {
        DataUtilView out;
        out.className = view.className();
        out.tag = view.tag();
        auto frame = view.frame();
        out.x = frame.origin.x;
        out.y = frame.origin.y;
        out.width = frame.size.width;
        out.height = frame.size.height;
        for (const auto& subview : view.subviews())
            if (subview)
                out.subviews.push_back(describeView(*subview));
        return out;
    }

    // The IPv4 address of the second up interface the system lists (the first
    // is as a rule the loopback), or "" when there is none.
    static std::string ip();
    // An answer of the public what-is-my-IP service as an address: exactly one literal IPv4 or
    // IPv6 address (white space around it aside), in its usual written form. Anything else (an
    // error page, an envelope, two addresses, a host name) is no address: "".
    static std::string publicAddressOf(const std::string& answer);

    // Random sample records in the shapes the screens read.
    static Value messages();
    static Value supplies();
    static Value shops();
    static Value imageUrls();
    static std::string randomImageUrl();
    static Value demands();
    static Value newses();
    static Value advertisements();
    static Value shortcuts();
    static Value orders();
    static Value comments();
};
