/*
 * Converts XML elements to KXObject instances and back, guided by class descriptions that must be
 * registered beforehand. Two dictionaries steer it: the mapping leads from node name to class
 * name, and the association info from field name to the class of a nested object. Reading enters
 * through the parseXMLNode functions, which create an object, store plain children as typed values
 * and recurse into associated ones. Writing walks the described properties in the other direction.
 * Reading also adds to or changes the parser's mapping, so the order in which nodes are read can
 * matter.
 */
#include "data/KXXMLParser.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

#include <map>
#include <mutex>

namespace {

// Being local to functions, this mutex and the map below are created on first use, so a class may
// be registered even while other static objects are still being initialised.
std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, KXClassDescription>& registry()
{
    static std::map<std::string, KXClassDescription> classes;
    return classes;
}

// These labels serve the debug log: 1 is one-to-one, 2 is one-to-many, and another number, such as
// the 0 of an empty element, is unknown.
const char* associationName(int kind) { return kind == 1 ? "一对一" : kind == 2 ? "一对多" : "不详"; }

// The class name inside a property's attribute text: the first comma-separated
// part without its double quotes, from the third character on (T@"Foo" -> Foo).
std::string typeNameOf(const std::string& attributes)
{
    std::string first = attributes.substr(0, attributes.find(','));
    first = text::replaceAll(first, "\"", "");
    // The length check covers scalar types: "Ti,N" is cut to "Ti", which has nothing behind its
    // second character and gives "". With T@"NSArray",& the steps give T@NSArray and then NSArray.
    return first.size() > 2 ? first.substr(2) : std::string();
}

// Searches the values, not the keys. For association info this asks whether some field is declared
// to hold the class v.
bool isValueOf(const Value& dictionary, const std::string& v)
{
    if (!dictionary.is_object())
        return false;
    for (const auto& element : dictionary)
        if (element.is_string() && element.get_ref<const std::string&>() == v)
            return true;
    return false;
}

}  // namespace

void KXClassRegistry::registerClass(KXClassDescription description)
{
    std::lock_guard lock(registryMutex());
    std::string name = description.name;
    // Registering a name again replaces its description in place, and pointers into the old
    // property list are then stale. Classes should therefore be registered before parsing starts.
    registry()[name] = std::move(description);
}

// The pointer is used after the lock is gone. That works because a std::map does not move its
// elements when others are added.
const KXClassDescription* KXClassRegistry::find(const std::string& className)
{
    std::lock_guard lock(registryMutex());
    auto it = registry().find(className);
    return it == registry().end() ? nullptr : &it->second;
}

// Objects exist for registered classes alone through this function; null tells the parser that a
// node's class is unknown, and the node is then dropped or left empty.
KXObjectPtr KXObject::make(const std::string& className)
{
    if (!KXClassRegistry::find(className))
        return nullptr;
    return std::make_shared<KXObject>(className);
}

const KXPropertyDescription* KXObject::property(const std::string& field) const
{
    const KXClassDescription* description = classDescription();
    if (!description)
        return nullptr;
    for (const auto& p : description->properties)
        if (p.name == field)
            return &p;
    return nullptr;
}

// A field counts as settable when the class description lists it, so an object of an unregistered
// class accepts no text values from the parser.
bool KXObject::respondsToSetter(const std::string& field) const { return property(field) != nullptr; }

// Looks in the plain values alone and gives a null value for a field that was not set. Nested
// objects are kept apart and read through field().
Value KXObject::value(const std::string& field) const
{
    auto it = m_values.find(field);
    return it == m_values.end() ? Value() : it->second;
}

KXMapped KXObject::field(const std::string& field) const
{
    auto it = m_objects.find(field);
    return it == m_objects.end() ? KXMapped() : it->second;
}

// ---- the mapping ---------------------------------------------------------------------

std::string KXXMLParser::mappedClassName(const std::string& nodeName) const
{
    // A missing entry and an entry that is not text both give "", which callers read as unmapped.
    auto it = m_mappingInfo.find(nodeName);
    return it != m_mappingInfo.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Reads the mapping backwards: with {"user": "KXUser"} an object of class KXUser gets the node
// name user. If several nodes map to one class, the first in iteration order wins; without a match
// the class name itself is used.
std::string KXXMLParser::nodeNameForObject(const KXObject& object) const
{
    for (auto it = m_mappingInfo.begin(); it != m_mappingInfo.end(); ++it)
        if (it.value().is_string() && it.value().get_ref<const std::string&>() == object.className())
            return it.key();
    return object.className();
}

// Makes the mapping agree with the class the caller wants before the node is converted. With {"a":
// "X"} and className Y the entry becomes Y and stays so for later nodes of that name. An entry
// that already agrees is left alone.
void KXXMLParser::fillMappingWithClass_nodeName(const std::string& className, const std::string& nodeName)
{
    const std::string mapped = mappedClassName(nodeName);
    if (!mapped.empty() && mapped == className) {
        if (debugging)
            logging::debug("节点[%@]将要被转换成类[%@]", nodeName, className);
        return;
    }
    if (!mapped.empty()) {
        if (debugging)
            logging::debug("mappingInfo中节点[%@]对应的值是[%@]，而不是[%@]，这里将试图转成[%@]类", nodeName, mapped,
                           className, className);
        m_mappingInfo[nodeName] = className;
        return;
    }
    if (debugging)
        logging::debug("mappingInfo里没有为节点[%@]作映射，该节点将被试图转换成类[%@]", nodeName, className);
    // The requested class is recorded without asking the registry; an unknown one shows up later,
    // when KXObject::make returns null. With no class requested, the node's own name serves if a
    // class of that name is registered.
    if (!className.empty()) {
        m_mappingInfo[nodeName] = className;
    } else if (KXClassRegistry::find(nodeName)) {
        m_mappingInfo[nodeName] = nodeName;
    } else if (debugging) {
        logging::debug("节点[%@]不能被转换成类[%@]，因为当前不存在[%@]类，这里将试图转成[%@]类", nodeName, nodeName,
                       nodeName, nodeName);
        logging::debug("不存在以节点名[%@]为类名的类", nodeName);
    }
}

// A class is associated when one of its property names is a key of the info. With {"roles":
// "Role"}, a class with a property roles qualifies, whatever that property's type. An unregistered
// class does not.
bool KXXMLParser::isAssociated_withInfo(const std::string& className, const Value& associationInfo) const
{
    if (!associationInfo.is_object() || associationInfo.empty())
        return false;
    const KXClassDescription* description = KXClassRegistry::find(className);
    if (!description)
        return false;
    for (const auto& p : description->properties)
        if (associationInfo.contains(p.name))
            return true;
    return false;
}

// Judges by the children's names. No children give 0 and differing names give 1, as in a boss
// element holding name and age. Equal names give 2 if that name is mapped: a roles element holding
// two role children, or just one, is a list once role has a mapping. The info argument plays no
// part.
int KXXMLParser::associationTypeByElement_info(const XmlElement& element, const Value&) const
{
    auto children = element.children();
    if (children.empty())
        return 0;
    const std::string first = children.front().name();
    for (const auto& child : children)
        if (child.name() != first)
            return 1;
    return m_mappingInfo.contains(first) ? 2 : 1;
}

// Used when writing, where no element exists to look at. A text of at most 12 characters gives 1
// without a search; T@"NSArray",& has 13 and contains Array, so it gives 2.
int KXXMLParser::associationTypeByAttributesString(const std::string& attributes)
{
    if (attributes.size() <= 12)
        return 1;
    return attributes.find("Array") != std::string::npos ? 2 : 1;
}

// The result is a tag that setValue_key_forObject and fieldText compare as text, so a new
// conversion has to be added in all three places. An unknown class, field or type gives "".
std::string KXXMLParser::getMethodNameWhenTypeCastingWithClass_fieldName(const std::string& className,
                                                                         const std::string& fieldName)
{
    const KXClassDescription* description = KXClassRegistry::find(className);
    if (!description)
        return {};
    for (const auto& p : description->properties) {
        if (p.name != fieldName)
            continue;
        const std::string& a = p.attributes;
        if (a.rfind("Tl", 0) == 0)
            return "longLongValue";
        if (a.rfind("Ti", 0) == 0)
            return "intValue";
        if (a.rfind("Tf", 0) == 0)
            return "floatValue";
        // The 12 characters include the closing quote, so a class whose name merely begins with
        // NSString does not match.
        if (a.size() >= 12 && a.compare(0, 12, "T@\"NSString\"") == 0)
            return "stringValue";
        return {};
    }
    return {};
}

// Text is trimmed before conversion, so " 42 " for a field of type Ti is stored as 42. An unknown
// field, or one whose type has no conversion, is passed over without stopping the parse.
void KXXMLParser::setValue_key_forObject(const std::string& textValue, const std::string& field, KXObject& object)
{
    if (!object.respondsToSetter(field)) {
        if (debugging)
            logging::debug("[%@]类不存在字段%@", object.className(), field);
        return;
    }
    const std::string conversion = getMethodNameWhenTypeCastingWithClass_fieldName(object.className(), field);
    const std::string trimmed = text::trim(textValue);
    if (conversion == "stringValue")
        object.setValue(field, trimmed);
    else if (conversion == "intValue" || conversion == "longLongValue")
        object.setValue(field, value::intValue(trimmed));
    else if (conversion == "floatValue")
        object.setValue(field, static_cast<double>(value::floatValue(trimmed)));
}

// The flat form: each child's text goes to the field of the same name, and nested elements do not
// become objects. If a child name occurs twice, both texts are handed to the same field in
// document order.
KXObjectPtr KXXMLParser::parseXMLNode_toObjectForClass(const XmlElement* element, const std::string& className)
{
    if (!element)
        return nullptr;
    KXObjectPtr object = KXObject::make(className);
    if (!object)
        return nullptr;
    for (const auto& child : element->children())
        setValue_key_forObject(child.stringValue(), child.name(), *object);
    return object;
}

KXObjectPtr KXXMLParser::parseXMLNode_toObjectForClass_withAssociationInfo(const XmlElement* element,
                                                                           const std::string& className,
                                                                           const Value& associationInfo)
{
    if (!element)
        return nullptr;
    // The mapping is filled first and then read back, because the class may come from the node
    // name when className is empty. The rest of the function uses the class read back, not the
    // argument.
    fillMappingWithClass_nodeName(className, element->name());
    const std::string mapped = mappedClassName(element->name());
    const bool associated = isAssociated_withInfo(mapped, associationInfo);
    if (debugging)
        logging::debug("[%@]%@是关联类", mapped, associated ? "" : "不");
    if (!associated)
        return parseXMLNode_toObjectForClass(element, mapped);
    KXObjectPtr object = KXObject::make(mapped);
    if (!object)
        return nullptr;
    for (const auto& child : element->children()) {
        const std::string name = child.name();
        auto association = associationInfo.find(name);
        if (association == associationInfo.end()) {
            setValue_key_forObject(child.stringValue(), name, *object);
            continue;
        }
        // An association that is not text gives an empty class name; fillMappingWithClass_nodeName
        // then falls back on the child's node name.
        const std::string associatedClass = association->is_string() ? association->get<std::string>() : std::string();
        const int kind = associationTypeByElement_info(child, associationInfo);
        if (debugging)
            logging::debug("[%@]中的[%@]是关联字段，关联关系为[%@]", object->className(), name, associationName(kind));
        // A list is parsed by the mapping of its own nodes, while a single object takes the class
        // that the association info declares. Both calls hand the info on, so nesting can go to
        // further levels. An element without children stores an empty entry.
        if (kind == 2)
            object->setField(name, parseXMLNode_withAssociationInfo(&child, associationInfo));
        else if (kind == 1)
            object->setField(
                name, parseXMLNode_toObjectForClass_withAssociationInfo(&child, associatedClass, associationInfo));
        else
            object->setField(name, KXMapped());
    }
    return object;
}

std::vector<KXObjectPtr> KXXMLParser::parseXMLNode_toObjectsForClass(const XmlElement* element,
                                                                     const std::string& className)
{
    // Empty association info makes isAssociated_withInfo false for each child, so the children are
    // converted in the flat form.
    return parseXMLNode_toObjectsForClass_withAssociationInfo(element, className, Value::object());
}

// Children that yield no object are left out, so the result can be shorter than the element's
// child list and positions need not match.
std::vector<KXObjectPtr> KXXMLParser::parseXMLNode_toObjectsForClass_withAssociationInfo(const XmlElement* element,
                                                                                         const std::string& className,
                                                                                         const Value& associationInfo)
{
    std::vector<KXObjectPtr> objects;
    if (!element)
        return objects;
    for (const auto& child : element->children())
        if (auto object = parseXMLNode_toObjectForClass_withAssociationInfo(&child, className, associationInfo))
            objects.push_back(object);
    return objects;
}

KXMapped KXXMLParser::parseXMLNode(const XmlElement* element)
{
    if (!element)
        return {};
    const std::string mapped = mappedClassName(element->name());
    if (mapped.empty())
        return {};
    if (auto object = parseXMLNode_toObjectForClass_withAssociationInfo(element, mapped, Value::object()))
        return object;
    return {};
}

// A mapped node becomes one object, and an unmapped node is treated as a list container. With
// {"user": "KXUser"}, a users element holding two user children gives a list of two KXUser
// objects, provided that class is registered.
KXMapped KXXMLParser::parseXMLNode_withAssociationInfo(const XmlElement* element, const Value& associationInfo)
{
    if (!element)
        return {};
    const std::string mapped = mappedClassName(element->name());
    if (!mapped.empty()) {
        if (auto object = parseXMLNode_toObjectForClass_withAssociationInfo(element, mapped, associationInfo))
            return object;
        return {};
    }
    auto children = element->children();
    if (children.empty())
        return {};
    // The first child decides the class requested for all of them. If it is unmapped, the name
    // passed on is empty and each child is tried under its own node name.
    return parseXMLNode_toObjectsForClass_withAssociationInfo(element, mappedClassName(children.front().name()),
                                                              associationInfo);
}

// ---- objects to XML --------------------------------------------------------------------

std::string KXXMLParser::fieldText(const KXObject& object, const KXPropertyDescription& property) const
{
    // The same type tags as in reading choose the text form here. A null string field becomes
    // empty text instead of a description of null.
    const std::string conversion = getMethodNameWhenTypeCastingWithClass_fieldName(object.className(), property.name);
    const Value v = object.value(property.name);
    if (conversion == "intValue" || conversion == "longLongValue")
        return std::to_string(value::intValue(v));
    if (conversion == "stringValue")
        return v.is_null() ? std::string() : value::description(v);
    // Floats and other kinds have no text form on this path.
    return {};
}

// Properties without a value still get their element, so the output has one child per described
// property, in the order of the description. An unregistered class gives a childless element.
XmlElement KXXMLParser::convertObjectToXMLElement(const KXObject& object)
{
    XmlElement element = XmlElement::make(nodeNameForObject(object));
    if (const KXClassDescription* description = object.classDescription())
        for (const auto& p : description->properties)
            element.addChild(XmlElement::make(p.name, fieldText(object, p)));
    return element;
}

XmlElement KXXMLParser::convertObjectToXMLElement_withAssociationInfo(const KXObject& object,
                                                                      const Value& associationInfo)
{
    const bool associated = isAssociated_withInfo(object.className(), associationInfo);
    if (debugging)
        logging::debug("[%@]%@关联类", object.className(), associated ? "是" : "不是");
    if (!associated)
        return convertObjectToXMLElement(object);
    XmlElement element = XmlElement::make(nodeNameForObject(object));
    // The description is used without a null check because isAssociated_withInfo is false for an
    // unregistered class, and such an object has already left through the flat form.
    for (const auto& p : object.classDescription()->properties) {
        const std::string typeName = typeNameOf(p.attributes);
        // Here the property's type decides, not its name. Arrays count as associations by
        // themselves, since their type text does not name the class of their elements.
        const bool isAssociation =
            isValueOf(associationInfo, typeName) || typeName == "NSArray" || typeName == "NSMutableArray";
        if (!isAssociation) {
            element.addChild(XmlElement::make(p.name, fieldText(object, p)));
            continue;
        }
        const int kind = associationTypeByAttributesString(p.attributes);
        if (debugging)
            logging::debug("[%@]中的[%@]是关联字段，关联关系为[%@]", object.className(), p.name, associationName(kind));
        KXMapped v = object.field(p.name);
        // An empty list, a null object or a field holding the other kind adds no element, unlike a
        // plain property, which appears even when empty. The null test is needed because a failed
        // one-to-one parse stores a null pointer. A nested object's element is named by
        // nodeNameForObject, not by the property.
        if (kind == 2) {
            if (auto* list = std::get_if<std::vector<KXObjectPtr>>(&v))
                if (auto child = convertObjectsToXMLElement_withAssociationInfo(*list, associationInfo))
                    element.addChild(*child);
        } else if (auto* one = std::get_if<KXObjectPtr>(&v); one && *one) {
            element.addChild(convertObjectToXMLElement_withAssociationInfo(**one, associationInfo));
        }
    }
    return element;
}

std::optional<XmlElement>
KXXMLParser::convertObjectsToXMLElement_withAssociationInfo(const std::vector<KXObjectPtr>& objects,
                                                            const Value& associationInfo)
{
    // The first object names the whole list, so it must not be null. Later null entries are merely
    // skipped.
    if (objects.empty() || !objects.front())
        return std::nullopt;
    const std::string firstClass = objects.front()->className();
    // For a first object of class KXUser the list is named KXUsers, unless the association info
    // has an entry such as {"members": "KXUser"}, which makes it members. The first matching entry
    // wins.
    std::string name = firstClass + "s";
    if (associationInfo.is_object())
        for (auto it = associationInfo.begin(); it != associationInfo.end(); ++it)
            if (it.value().is_string() && it.value().get_ref<const std::string&>() == firstClass) {
                name = it.key();
                break;
            }
    XmlElement element = XmlElement::make(name);
    for (const auto& object : objects)
        if (object)
            element.addChild(convertObjectToXMLElement_withAssociationInfo(*object, associationInfo));
    return element;
}
