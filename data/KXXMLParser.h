#pragma once
// The XML object mapper. The phone platform read and set an object's declared
// properties at run time; here a class describes itself once in a registry
// (its name, its properties in declaration order with their attribute texts),
// and KXObject holds the field values by name.

#include "data/XmlElement.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class KXObject;
using KXObjectPtr = std::shared_ptr<KXObject>;
// What a mapped element becomes: nothing, one object, or an array of objects.
using KXMapped = std::variant<std::monostate, KXObjectPtr, std::vector<KXObjectPtr>>;

// A declared property: its name and the platform's attribute text, whose start
// gives its type: "Ti" integer, "Tl" 32-bit integer, "Tf" float,
// "T@\"NSString\"" text, "T@\"NSArray\"" or "T@\"SomeClass\"" objects.
struct KXPropertyDescription {
    std::string name;
    std::string attributes;
};

struct KXClassDescription {
    std::string name;
    std::vector<KXPropertyDescription> properties;
};

// The described classes, by name.
namespace KXClassRegistry {
void registerClass(KXClassDescription description);
const KXClassDescription* find(const std::string& className);
}  // namespace KXClassRegistry

class KXObject {
public:
    explicit KXObject(std::string className) : m_className(std::move(className)) { }
    // A new instance of a registered class; nothing for an unknown name.
    static KXObjectPtr make(const std::string& className);

    const std::string& className() const { return m_className; }
    const KXClassDescription* classDescription() const { return KXClassRegistry::find(m_className); }
    // A declared property of that name (the setter "set<Name>:" exists).
    bool respondsToSetter(const std::string& field) const;
    const KXPropertyDescription* property(const std::string& field) const;

    void setField(const std::string& field, KXMapped value) { m_objects[field] = std::move(value); }
    void setValue(const std::string& field, Value value) { m_values[field] = std::move(value); }
    // A plain value (text or number), null when unset.
    Value value(const std::string& field) const;
    // An associated object or array, empty when unset.
    KXMapped field(const std::string& field) const;
    bool isSet(const std::string& field) const { return m_values.count(field) || m_objects.count(field); }

private:
    std::string m_className;
    std::map<std::string, Value> m_values;
    std::map<std::string, KXMapped> m_objects;
};

class KXXMLParser {
public:
    // `mappingInfo`: element name -> class name; kept by reference and updated
    // while parsing.
    explicit KXXMLParser(Value& mappingInfo) : m_mappingInfo(mappingInfo) { }
    static std::unique_ptr<KXXMLParser> initWithMappingInfo(Value& mappingInfo)
    {
        return std::make_unique<KXXMLParser>(mappingInfo);
    }

    bool debugging = false;
    Value& mappingInfo() { return m_mappingInfo; }

    KXMapped parseXMLNode(const XmlElement* element);
    KXObjectPtr parseXMLNode_toObjectForClass(const XmlElement* element, const std::string& className);
    KXObjectPtr parseXMLNode_toObjectForClass_withAssociationInfo(const XmlElement* element,
                                                                  const std::string& className,
                                                                  const Value& associationInfo);
    std::vector<KXObjectPtr> parseXMLNode_toObjectsForClass(const XmlElement* element, const std::string& className);
    std::vector<KXObjectPtr> parseXMLNode_toObjectsForClass_withAssociationInfo(const XmlElement* element,
                                                                                const std::string& className,
                                                                                const Value& associationInfo);
    KXMapped parseXMLNode_withAssociationInfo(const XmlElement* element, const Value& associationInfo);

    XmlElement convertObjectToXMLElement(const KXObject& object);
    XmlElement convertObjectToXMLElement_withAssociationInfo(const KXObject& object, const Value& associationInfo);
    std::optional<XmlElement> convertObjectsToXMLElement_withAssociationInfo(const std::vector<KXObjectPtr>& objects,
                                                                             const Value& associationInfo);

    std::string nodeNameForObject(const KXObject& object) const;
    // An empty class name means "no class given".
    void fillMappingWithClass_nodeName(const std::string& className, const std::string& nodeName);
    bool isAssociated_withInfo(const std::string& className, const Value& associationInfo) const;
    int associationTypeByElement_info(const XmlElement& element, const Value& associationInfo) const;
    static int associationTypeByAttributesString(const std::string& attributes);
    // "longLongValue", "intValue", "floatValue", "stringValue" or "".
    static std::string getMethodNameWhenTypeCastingWithClass_fieldName(const std::string& className,
                                                                       const std::string& fieldName);
    void setValue_key_forObject(const std::string& text, const std::string& field, KXObject& object);

private:
    std::string mappedClassName(const std::string& nodeName) const;
    std::string fieldText(const KXObject& object, const KXPropertyDescription& property) const;
    Value& m_mappingInfo;
};
