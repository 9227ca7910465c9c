/*
 * Checks the conversion between XML text and registered objects in both directions, and the
 * request and envelope texts a data centre builds. The fixture registers three classes whose
 * attribute strings give the type of each property, then makes a centre over a fake transport.
 * Parser tests use their own KXXMLParser with a mapping from element name to class name, while
 * centre tests first set state on the centre, such as the mapping or the root element name, and
 * then call it. The last test needs no fixture and compares two ways of writing one element.
 */
#include "data/KXDataCenter.h"
#include "data/XmlElement.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/FakeTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

void registerClasses()
{
    // The type strings decide what the tests below expect: text, int and float properties are
    // filled from element text, while the NSDate property shows a type that the parser leaves
    // unset.
    KXClassRegistry::registerClass({"Book",
                                    {{"title", "T@\"NSString\",&,N,V_title"},
                                     {"pages", "Ti,N,V_pages"},
                                     {"price", "Tf,N,V_price"},
                                     {"extra", "T@\"NSDate\",&,N,V_extra"}}});
    KXClassRegistry::registerClass({"Shelf",
                                    {{"name", "T@\"NSString\",&,N,V_name"},
                                     {"books", "T@\"NSArray\",&,N,V_books"},
                                     {"owner", "T@\"Person\",&,N,V_owner"}}});
    KXClassRegistry::registerClass({"Person", {{"name", "T@\"NSString\",&,N,V_name"}}});
}

class XmlPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs before each test of the fixture, so the registry has to accept the same class names
        // repeatedly.
        registerClasses();
        centre = std::make_shared<KXDataCenter>();
        centre->init(std::make_shared<FakeTransport>());
    }
    // Declared before the centre so that it exists when SetUp makes the centre and is still there
    // when the centre member is released.
    RunLoop::ScopedManualMain main;
    std::shared_ptr<KXDataCenter> centre;
};

TEST_F(XmlPath, ElementsMapOntoObjectsByTheirTypes)
{
    Value mapping = Value{{"book", "Book"}};
    KXXMLParser parser(mapping);
    auto document = XmlDocument::parse("<book><title> Tea </title><pages>12</pages><price>2.5</price>"
                                       "<extra>x</extra><unknown>y</unknown></book>");
    ASSERT_TRUE(document);
    XmlElement root = document->rootElement();
    KXMapped mapped = parser.parseXMLNode(&root);
    // The result is a variant, so get_if gives null for another alternative, and the object
    // pointer inside may be null as well; both are checked before the dereferences below.
    auto* book = std::get_if<KXObjectPtr>(&mapped);
    ASSERT_TRUE(book && *book);
    // The blanks around Tea are trimmed, and 12 arrives as a number because pages is declared as
    // an int.
    EXPECT_EQ((*book)->value("title"), "Tea");
    EXPECT_EQ((*book)->value("pages"), 12);
    EXPECT_DOUBLE_EQ((*book)->value("price").get<double>(), 2.5);
    EXPECT_FALSE((*book)->isSet("extra")) << "a type outside the table stays unset";
    EXPECT_FALSE((*book)->isSet("unknown"));
}

TEST_F(XmlPath, AssociationKindsFollowTheChildren)
{
    Value mapping = Value{{"book", "Book"}};
    KXXMLParser parser(mapping);
    auto same = XmlDocument::parse("<books><book/><book/></books>");
    auto mixed = XmlDocument::parse("<books><book/><other/></books>");
    auto empty = XmlDocument::parse("<books/>");
    // Two children of one name give 2, children of different names give 1, and no children give 0.
    // The attribute strings below use the same numbers: an array is 2, a single object is 1.
    EXPECT_EQ(parser.associationTypeByElement_info(same->rootElement(), Value::object()), 2);
    EXPECT_EQ(parser.associationTypeByElement_info(mixed->rootElement(), Value::object()), 1);
    EXPECT_EQ(parser.associationTypeByElement_info(empty->rootElement(), Value::object()), 0);
    EXPECT_EQ(KXXMLParser::associationTypeByAttributesString("T@\"NSArray\",&,N,V_books"), 2);
    EXPECT_EQ(KXXMLParser::associationTypeByAttributesString("T@\"Person\""), 1);
}

TEST_F(XmlPath, ObjectsToXml)
{
    Value mapping = Value::object();
    KXXMLParser parser(mapping);
    auto book = KXObject::make("Book");
    book->setValue("title", "A & <B>");
    book->setValue("pages", 7);
    book->setValue("price", 3.5);
    // Elements come in the order the properties were registered. The price of 3.5 is set, yet its
    // element is as empty as that of the unset extra, so a float value is not carried over in this
    // direction.
    EXPECT_EQ(parser.convertObjectToXMLElement(*book).xmlString(),
              "<Book><title>A &amp; &lt;B&gt;</title><pages>7</pages><price></price><extra></extra></Book>");

    auto shelf = KXObject::make("Shelf");
    shelf->setValue("name", "s");
    shelf->setField("books", std::vector<KXObjectPtr>{book});
    auto owner = KXObject::make("Person");
    owner->setValue("name", "p");
    shelf->setField("owner", owner);
    // With this entry the owner comes out as a Person element; books has no entry and comes out as
    // Books, wrapping one Book element.
    const Value association = Value{{"owner", "Person"}};
    EXPECT_EQ(parser.convertObjectToXMLElement_withAssociationInfo(*shelf, association).xmlString(),
              "<Shelf><name>s</name><Books><Book><title>A &amp; &lt;B&gt;</title><pages>7</pages><price></price>"
              "<extra></extra></Book></Books><Person><name>p</name></Person></Shelf>");
}

TEST_F(XmlPath, AnswerDocumentToObjects)
{
    centre->setMappingInfo(Value{{"book", "Book"}});
    // The two book elements inside body become the two results; the head adds none.
    auto result = centre->parseXMLString("<root><head><n>1</n></head><body><book><title>One</title></"
                                         "book><book><title>null</title></book></body></root>");
    EXPECT_EQ(centre->rootElementName(), "root");
    ASSERT_EQ(result.data.size(), 2u);
    EXPECT_EQ(std::get<KXObjectPtr>(result.data[0])->value("title"), "One");
    // The element text null is read as an empty string, not as the word.
    EXPECT_EQ(std::get<KXObjectPtr>(result.data[1])->value("title"), "");
    // Text that does not parse gives an empty result list.
    EXPECT_TRUE(centre->parseXMLString("<not xml").data.empty());
}

TEST_F(XmlPath, XmlDocumentsAndTheObjectEnvelope)
{
    centre->setRootElementName("request");
    const std::string data = centre->generateXMLDataWithHeaderInfo_bodyInfo(Value{{"v", "1"}}, Value{{"q", "a<b"}});
    EXPECT_NE(data.find("<request><head><v>1</v></head><body><q>a&lt;b</q></body></request>"), std::string::npos)
        << data;
    // A search backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(data.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << data;

    // These must be set before the envelope is generated: the action becomes the element around
    // the object, and the namespace goes into its xmlns attribute.
    centre->setXmlns("urn:books");
    centre->setAction("save");
    centre->setSoapAddress("http://127.0.0.1:1/soap");
    auto person = KXObject::make("Person");
    person->setValue("name", "p");
    auto envelope = centre->generateSOAPStringWithObject(person);
    ASSERT_TRUE(envelope);
    EXPECT_NE(envelope->find("\t\t\t<save xmlns=\"urn:books\">\n\t\t\t\t<Person><name>p</name></Person>\n"),
              std::string::npos);
    EXPECT_EQ(centre->getSoapReturnCode("<x><ns1:out a=\"1\">42</ns1:out></x>"), "42");
    // An answer without the expected out element, here a fault, gives the text 0.
    EXPECT_EQ(centre->getSoapReturnCode("<soap:Fault>x</soap:Fault>"), "0");
}

// The request centre writes a field's element itself; the bytes must be the ones libxml2 writes
// for the same element, whatever the text holds.
TEST(XmlElementText, WrittenAsLibxml2WritesIt)
{
    using namespace std::string_literals;
    // Texts with an embedded NUL need the s suffix, because a plain literal would be cut at the
    // NUL when it becomes a std::string. The last case grows from 5000 bytes of text to 25000 once
    // each ampersand is escaped.
    const std::pair<std::string, std::string> cases[] = {
        {"operate", "gettype"},
        {"args", R"({"a":"<b> & c"})"},
        {"args", ""},
        {"", "x"},
        {"", ""},
        {"k", "line\r\nnext\ttab"},
        {"k", "\"quoted\" 'single' ]]> &amp; &#13;"},
        {"k", "控制 \x01\x1f\x7f é"},
        {"k", "\xff\xfe bad \xc3 utf-8 \xe4\xb8"},
        {"k", "before\0after"s},
        {"na\0me"s, "v"},
        {"ns:name", "a>b"},
        {"k", std::string(5000, '&')},
    };
    // No expected bytes are spelled out: the element made through XmlElement::make is the
    // reference. The message shows at most 40 bytes of the text, which keeps a failure of the long
    // case readable.
    for (const auto& [name, text] : cases)
        EXPECT_EQ(XmlElement::textElementString(name, text), XmlElement::make(name, text).xmlString())
            << "name \"" << name << "\", text \"" << text.substr(0, 40) << "\"";
}

}  // namespace
