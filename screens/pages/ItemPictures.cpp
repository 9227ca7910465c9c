/*
 * Turns one text field of a record into a list, which stays empty when the field isn't a string.
 */
#include "screens/pages/ItemPictures.h"

#include "data/NSObjectAdditions.h"
#include "platform/foundation/Text.h"

std::vector<std::string> picturesOfRecord(const Value& record)
{
    std::vector<std::string> pictures;
    const Value urls = NSObjectAdditions::objectForKey_inDictionary("imageUrls", record);
    if (!urls.is_string())
        return pictures;
    // The check gets its own copy, so part is still whole when moved; "a,,b" yields "a" and "b".
    for (auto& part : text::split(urls.get<std::string>(), ","))
        if (!NSObjectAdditions::isEmpty(Value(part)))
            pictures.push_back(std::move(part));
    return pictures;
}
