/*
 * Builds a nested province, city and district tree from a flat region list, and reads the cached
 * tree that fills its gaps. The flat list is first split by region type, then joined upwards:
 * districts are copied into their city, and the finished city goes into its province. Cached
 * entries are used only where the list names no child at all. Nothing is kept between calls.
 */
#include "app/AreaTree.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Plist.h"

namespace AreaTree {

namespace {

long long idOf(const Value& record, const char* key = "id")
{
    return value::integerValue(NSObjectAdditions::objectForKey_inDictionary(key, record));
}

// An array member of a cached record; anything else counts as an empty list.
const Value& arrayMember(const Value& record, const char* key)
{
    // Static because a reference to it is returned; a local array would be gone by the time the
    // caller loops over it.
    static const Value kEmpty = Value::array();
    if (!record.is_object())
        return kEmpty;
    auto it = record.find(key);
    return it != record.end() && it->is_array() ? *it : kEmpty;
}

}  // namespace

std::string cachedTreePath() { return files::joinPath(AppDelegate::offlineFolder(), "areas"); }

Value readCachedTree(const std::string& path)
{
    // A null answer is fine for categorify, which treats anything but an array as an empty cached
    // tree.
    auto tree = plist::readFile(path);
    return tree && tree->is_array() ? *tree : Value();
}

Value categorify(const Value& availableAreas, const Value& cachedTree)
{
    Value provinces = Value::array();
    Value cities = Value::array();
    Value districts = Value::array();
    if (availableAreas.is_array()) {
        for (const Value& region : availableAreas) {
            const long long type =
                value::integerValue(NSObjectAdditions::objectForKey_inDictionary("region_type", region));
            const Value id = NSObjectAdditions::objectForKey_inDictionary("id", region);
            const Value name = NSObjectAdditions::objectForKey_inDictionary("region_name", region);
            const Value parent = NSObjectAdditions::objectForKey_inDictionary("parent_id", region);
            if (type == 1)
                provinces.push_back({{"id", id}, {"provice", name}, {"parent_id", parent}, {"cities", Value::array()}});
            else if (type == 2)
                cities.push_back({{"id", id}, {"city", name}, {"parent_id", parent}, {"districts", Value::array()}});
            else
                districts.push_back({{"id", id}, {"district", name}, {"parent_id", parent}});
        }
    }
    static const Value kNoTree = Value::array();
    const Value& cached = cachedTree.is_array() ? cachedTree : kNoTree;
    for (Value& province : provinces) {
        // For example, province 1, city 11 with parent 1 and district 111 with parent 11: pid is
        // 1, cid is 11, so district 111 lands in city 11 and that city in province 1. A city or
        // district whose parent is not listed appears nowhere in the result.
        const long long pid = idOf(province);
        bool anyCity = false;
        for (const Value& listedCity : cities) {
            if (idOf(listedCity, "parent_id") != pid)
                continue;
            anyCity = true;
            // A copy, so the districts added below do not alter the entry in the flat list.
            Value city = listedCity;
            const long long cid = idOf(city);
            for (const Value& district : districts)
                if (idOf(district, "parent_id") == cid)
                    city["districts"].push_back(district);
            // One listed district is enough to keep the cached ones out, so a partly covered city
            // shows just its listed districts.
            if (city["districts"].empty()) {
                for (const Value& cachedProvince : cached) {
                    if (idOf(cachedProvince) != pid)
                        continue;
                    for (const Value& cachedCity : arrayMember(cachedProvince, "cities"))
                        if (idOf(cachedCity) == cid)
                            for (const Value& district : arrayMember(cachedCity, "districts"))
                                city["districts"].push_back(district);
                }
            }
            province["cities"].push_back(std::move(city));
        }
        // Cached cities are copied whole, with the districts they carry. Listed districts are not
        // consulted here, even if their parent is one of these cities.
        if (!anyCity) {
            for (const Value& cachedProvince : cached)
                if (idOf(cachedProvince) == pid)
                    for (const Value& cachedCity : arrayMember(cachedProvince, "cities"))
                        province["cities"].push_back(cachedCity);
        }
    }
    // Listed cities and districts without any province are dropped here, and the whole cached tree
    // is answered instead.
    if (provinces.empty())
        return cached;
    return provinces;
}

}  // namespace AreaTree
