/*
 * Feeds documents to CMarkup, as UTF-16 text or as bytes, and checks either the tree that comes
 * out or the reason and the remaining text reported for a rejected one. Two tables drive the
 * failures and the places where a document may stop early; the other tests load small documents
 * and walk them from GetRoot through GetChild and GetSibling. Random trees are also written out
 * and compared with what is read back, and loops over lengths move names, values and ends across
 * the reader's scanning steps. Many tests use one reader for several loads, and a load replaces
 * both the document and the error of the one before, so the checks on a load must stand ahead of
 * the next.
 */
#include "toolkit/core/markup/Markup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/unit/FixtureFile.h"
#include "toolkit/core/text/Utf8.h"

namespace {

// Both overloads give a std::u16string, so that EXPECT_EQ compares contents; two bare pointers
// would be compared by address. The pointer must not be null, as no string can be built from that.
std::u16string Text(const char16_t* text) {
    return text;
}
std::u16string Text(const CDuiString& text) {
    return text.Str();
}

// The size goes along with the pointer, so a NUL inside `bytes` reaches the reader instead of
// ending the input here.
bool LoadBytes(CMarkup& reader, const std::string& bytes, int encoding = kMarkupEncodingUtf8) {
    return reader.LoadFromMem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), encoding);
}

// ---- what the reader rejects, with the reason and the text at the failure point ----------

constexpr char16_t kExpectedStartTag[] = u"Expected start tag";
constexpr char16_t kErrorParsingElementName[] = u"Error parsing element name";
constexpr char16_t kExpectedStartTagClosing[] = u"Expected start-tag closing";
constexpr char16_t kUnmatchedClosingTag[] = u"Unmatched closing tag";
constexpr char16_t kErrorParsingAttributes[] = u"Error while parsing attributes";
constexpr char16_t kExpectedAttributeValue[] = u"Expected attribute value";
constexpr char16_t kErrorParsingAttributeString[] = u"Error while parsing attribute string";
constexpr char16_t kExpectedEndTagStart[] = u"Expected end-tag start";

// `location` is the rest of the document from where the reader stood when it gave up, which is
// empty when it had run to the end.
struct FailureCase {
    const char* what;
    std::u16string document;
    std::u16string reason;
    std::u16string location;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of FailureCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.what;
}

// The location need not begin at the character at fault. Whitespace is skipped first: the comment
// "<!-- a -> b -->" ends at its first "->", the blank goes, and "b -->" is left. An end tag that
// differs is reported from the start of its name ("a>" for "<ab></a>"), but one that begins with
// the whole open name is reported from what follows it ("b>" for "<a></ab>"). In "<a=\"1\"/>" the
// "=" has already been taken as the separator after the name, so the quote comes first.
const FailureCase kFailureCases[] = {
    {"text where the root must start", u"abc", kExpectedStartTag, u"abc"},
    {"text after the root", u"<a/>x", kExpectedStartTag, u"x"},
    {"text after a child", u"<a><b/>tail</a>", kExpectedStartTag, u"tail</a>"},
    {"text after a closed child", u"<a><b>x</b>y</a>", kExpectedStartTag, u"y</a>"},
    {"a comment ends at its first \"->\"", u"<!-- a -> b -->", kExpectedStartTag, u"b -->"},
    {"the end among a deeper element's children", u"<a><b><c/>", kExpectedStartTag, u""},
    {"the same after whitespace", u"<a><b>\r\n\t<c/>\r\n", kExpectedStartTag, u""},
    {"an unterminated comment deeper down", u"<a><b><!-- open", kExpectedStartTag, u""},
    {"the end right after a name", u"<a", kErrorParsingElementName, u""},
    {"the end right after a child's name", u"<a><b", kErrorParsingElementName, u""},
    {"a lone \"<\"", u"<", kErrorParsingElementName, u""},
    {"a start tag cut by the end", u"<a x=\"1\"", kExpectedStartTagClosing, u""},
    {"\"/\" and \">\" apart", u"<a x=\"1\" / >", kExpectedStartTagClosing, u"/ >"},
    {"an end tag of another name", u"<a></b>", kUnmatchedClosingTag, u"b>"},
    {"text between end-tag name and \">\"", u"<a></a x>", kUnmatchedClosingTag, u"x>"},
    {"an end-tag name longer than the open one", u"<a></ab>", kUnmatchedClosingTag, u"b>"},
    {"an end-tag name shorter than the open one", u"<ab></a>", kUnmatchedClosingTag, u"a>"},
    {"names differ in case", u"<Window></window>", kUnmatchedClosingTag, u"window>"},
    {"a child left open", u"<a><b></a>", kUnmatchedClosingTag, u"a>"},
    {"an end tag cut by the end", u"<a></a", kUnmatchedClosingTag, u""},
    {"an end tag with nothing open", u"</a>", kUnmatchedClosingTag, u"a>"},
    {"an end tag after the root", u"<a/></a>", kUnmatchedClosingTag, u"a>"},
    {"an attribute name holding \"-\"", u"<a my-attr=\"1\"/>", kErrorParsingAttributes, u"-attr=\"1\"/>"},
    {"an attribute without \"=\"", u"<a x>", kErrorParsingAttributes, u">"},
    {"a second attribute without \"=\"", u"<a x=\"1\"y>", kErrorParsingAttributes, u">"},
    {"\"=\" straight after the element name", u"<a=\"1\"/>", kErrorParsingAttributes, u"\"1\"/>"},
    {"a value in single quotes", u"<a x='1'/>", kExpectedAttributeValue, u"'1'/>"},
    {"a value without quotes", u"<a x=1/>", kExpectedAttributeValue, u"1/>"},
    {"a value that runs to the end", u"<a x=\"1/>", kErrorParsingAttributeString, u""},
    {"the end in a deeper element's text", u"<a><b><c>text", kExpectedEndTagStart, u""},
    {"the end right after a deeper start tag", u"<a><b><c>", kExpectedEndTagStart, u""},
};

class MarkupFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(MarkupFailureTest, RejectsWithReasonAndLocation) {
    const FailureCase& c = GetParam();
    CMarkup reader;
    EXPECT_FALSE(reader.Load(c.document.c_str()));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), c.reason);
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), c.location);
    // Nothing of the document is kept.
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupFailureTest, testing::ValuesIn(kFailureCases));

// The tail of 60 units is longer than the limit, so the location must be cut; a shorter tail would
// come back whole and show nothing about it.
TEST(MarkupFailure, LocationIsTheNext49CodeUnits) {
    const std::u16string tail(60, u'x');
    CMarkup reader;
    EXPECT_FALSE(reader.Load((u"<a/>" + tail).c_str()));
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), std::u16string(49, u'x'));
}

// Attributes beyond the 64th are not kept, but they are still parsed: the 65th here has no "=" and
// must fail the load just as the first would.
TEST(MarkupFailure, TheSixtyFifthAttributeIsStillChecked) {
    std::u16string document = u"<a";
    // The names run from a0 to a9 and then repeat, which is allowed, as a repeated attribute name
    // is no error in this dialect.
    for (int i = 0; i < 64; ++i) document += u" a" + std::u16string(1, char16_t(u'0' + i % 10)) + u"=\"v\"";
    document += u" broken/>";
    CMarkup reader;
    EXPECT_FALSE(reader.Load(document.c_str()));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), kErrorParsingAttributes);
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"/>");
}

TEST(MarkupFailure, DropsTheDocumentLoadedBefore) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a/>"));
    // The adjacent literals join to "<b><c></b>", which fails at the end tag. The reader must then
    // be empty; it must not fall back to the "<a/>" it held.
    EXPECT_FALSE(
        reader.Load(u"<b>"
                    u"<c></b>"));
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
}

TEST(MarkupFailure, SuccessClearsTheLastError) {
    CMarkup reader;
    EXPECT_FALSE(reader.Load(u"<a x='1'/>"));
    // Makes sure that there is an error to clear, as the emptiness checks below would otherwise
    // hold without any clearing.
    ASSERT_FALSE(reader.GetLastErrorMessage().IsEmpty());
    EXPECT_TRUE(reader.Load(u"<a/>"));
    EXPECT_TRUE(reader.GetLastErrorMessage().IsEmpty());
    EXPECT_TRUE(reader.GetLastErrorLocation().IsEmpty());
}

TEST(MarkupFailure, SingleQuotesFixture) {
    CMarkup reader;
    EXPECT_FALSE(LoadBytes(reader, ReadFixture("markup/single_quotes.xml")));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), kExpectedAttributeValue);
    // The location holds the file's CR LF line ends as they are, so the fixture must keep them;
    // converted to LF, this check would fail. Its 31 units stay under the limit of 49, so the rest
    // of the file shows whole.
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"'title' text=\"x\"/>\r\n</Window>\r\n");
}

// The document is well-formed, so the encoding number alone can be the cause of the failure.
TEST(MarkupFailure, UnknownEncoding) {
    CMarkup reader;
    EXPECT_FALSE(LoadBytes(reader, "<a/>", 2));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), u"Unsupported encoding");
}

// ---- where a document may end early ------------------------------------------------------

struct EarlyEndCase {
    const char* what;
    std::u16string document;
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) {
    *os << c.what;
}

// The end of the document may stand in for the end tags of the root and of a child of the root.
// One level further down it fails: "<a><b>text" loads while "<a><b><c>text" is among the failure
// cases, and so is "<a><b><c/>", where the end comes among the children of a child. An end inside
// a tag is not accepted either.
const EarlyEndCase kAcceptedEnds[] = {
    {"right after the root's start tag", u"<a>"},
    {"inside the root's text", u"<a>text"},
    {"among the root's children", u"<a><b/>"},
    {"among the root's children, after whitespace", u"<a>\r\n\t<b/>\r\n"},
    {"inside the text of a child of the root", u"<a><b>text"},
    {"right after the start tag of a child of the root", u"<a><b>"},
    {"inside a comment among the root's children", u"<a><b/><!-- open"},
    {"inside a declaration before the root", u"<?xml version=\"1.0\""},
    {"an empty document", u""},
    {"only whitespace", u" \r\n\t"},
};

class MarkupEarlyEndTest : public testing::TestWithParam<EarlyEndCase> {};

TEST_P(MarkupEarlyEndTest, Accepted) {
    CMarkup reader;
    EXPECT_TRUE(reader.Load(GetParam().document.c_str())) << Utf16ToUtf8(reader.GetLastErrorMessage().View());
    // IsValid tells that a load succeeded, not that there is an element: it holds for the empty
    // document too.
    EXPECT_TRUE(reader.IsValid());
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupEarlyEndTest, testing::ValuesIn(kAcceptedEnds));

// Elements that were never closed must still be complete nodes, with their attributes, and with a
// text that has its entities replaced although no "<" followed to end it.
TEST(MarkupEarlyEnd, KeepsWhatWasRead) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a x=\"1\">root text<b y=\"2\">child &amp; text"));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_EQ(Text(root.GetName()), u"a");
    EXPECT_EQ(Text(root.GetValue()), u"root text");
    EXPECT_EQ(Text(root.GetAttributeValue(u"x")), u"1");
    const CMarkupNode child = root.GetChild();
    EXPECT_EQ(Text(child.GetName()), u"b");
    EXPECT_EQ(Text(child.GetValue()), u"child & text");
    EXPECT_EQ(Text(child.GetAttributeValue(u"y")), u"2");
}

TEST(MarkupEarlyEnd, EmptyDocumentHasNoRoot) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<?xml version=\"1.0\"?><!-- nothing -->"));
    // Valid and without a root at once: a caller that needs an element must ask the root node, not
    // the reader.
    EXPECT_TRUE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
}

// ---- the dialect ---------------------------------------------------------------------------

TEST(MarkupDialect, TreeAndLinks) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<root><first/><second><inner/></second><third/></root>"));
    const CMarkupNode root = reader.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_FALSE(root.GetParent().IsValid());
    EXPECT_FALSE(root.HasSiblings());
    EXPECT_TRUE(root.HasChildren());

    // GetSibling leads to the next element in document order, so a walk starts at GetChild and
    // stops at the first node that answers as invalid, as it does behind "third".
    const CMarkupNode first = root.GetChild();
    EXPECT_EQ(Text(first.GetName()), u"first");
    EXPECT_FALSE(first.HasChildren());
    EXPECT_TRUE(first.HasSiblings());
    EXPECT_EQ(Text(first.GetParent().GetName()), u"root");

    const CMarkupNode second = first.GetSibling();
    EXPECT_EQ(Text(second.GetName()), u"second");
    EXPECT_EQ(Text(second.GetChild().GetName()), u"inner");
    EXPECT_EQ(Text(second.GetChild().GetParent().GetName()), u"second");

    const CMarkupNode third = second.GetSibling();
    EXPECT_EQ(Text(third.GetName()), u"third");
    EXPECT_FALSE(third.GetSibling().IsValid());

    EXPECT_EQ(Text(root.GetChild(u"third").GetName()), u"third");
    EXPECT_FALSE(root.GetChild(u"inner").IsValid());  // children only, not deeper
    EXPECT_FALSE(root.GetChild(u"Third").IsValid());  // case-sensitive
}

// The dialect allows more than one top-level element, unlike XML. The later ones are not lost:
// they hang on the root as its siblings.
TEST(MarkupDialect, RootIsTheFirstTopLevelElement) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<?xml version=\"1.0\"?>\r\n<!-- a -->\r\n<one/>\r\n<two/>\r\n"));
    EXPECT_EQ(Text(reader.GetRoot().GetName()), u"one");
    EXPECT_EQ(Text(reader.GetRoot().GetSibling().GetName()), u"two");
}

// The text is UTF-16 already, so the "gbk" named in the declaration changes nothing.
TEST(MarkupDialect, DeclarationsAndCommentsWhereverAnElementMayStart) {
    CMarkup reader;
    ASSERT_TRUE(
        reader.Load(u"<?xml version=\"1.0\" encoding=\"gbk\"?><!DOCTYPE x><!-- c1 -->"
                    u"<a><?pi stuff?><!-- c2 --><b/><!-- c3 --><c/><?pi?></a><!-- after -->"));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_EQ(Text(root.GetName()), u"a");
    EXPECT_EQ(Text(root.GetChild().GetName()), u"b");
    EXPECT_EQ(Text(root.GetChild().GetSibling().GetName()), u"c");
    // Comments and declarations leave no nodes behind: "b" and "c" are the only children although
    // four of the others stand around them.
    EXPECT_FALSE(root.GetChild().GetSibling().GetSibling().IsValid());
}

TEST(MarkupDialect, ShortestDeclarationAndComment) {
    // The search for "?>" and "->" starts at the "?" or "!" itself.
    CMarkup reader;
    // In "<?>" the one "?" both opens the declaration and begins the "?>" that ends it; in "<!->"
    // the "->" comes right behind the "!".
    ASSERT_TRUE(reader.Load(u"<?><!-><a/>"));
    EXPECT_EQ(Text(reader.GetRoot().GetName()), u"a");
}

TEST(MarkupDialect, CommentEndsTheText) {
    // Text stands only before the first child; a comment ends it like a child would.
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a>before<!-- c --></a>"));
    EXPECT_EQ(Text(reader.GetRoot().GetValue()), u"before");
    EXPECT_FALSE(reader.Load(u"<a>before<!-- c -->after</a>"));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), kExpectedStartTag);
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"after</a>");
}

TEST(MarkupDialect, WhitespaceIsEveryCodeUpToSpace) {
    // 0x01..0x20 separate like a space does, inside tags and around "=".
    std::u16string document = u"<a";
    document += char16_t(0x01);
    document += u"x";
    // The 0x01 before this stands after the element name, where any character would be stepped
    // over. The codes that really need the whitespace rule are this 0x1F, the 0x0B after "=" and
    // the 0x0C ahead of "/>".
    document += char16_t(0x1F);
    document += u"=";
    document += char16_t(0x0B);
    document += u"\"1\"";
    document += char16_t(0x0C);
    document += u"/>";
    CMarkup reader;
    ASSERT_TRUE(reader.Load(document.c_str()));
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"x")), u"1");
}

// Whitespace may stand after "<" and "</" and on both sides of "=", and none is needed between a
// closing quote and the next name, as in "1"y. Only "/" and ">" must stay together, as a failure
// case above shows.
TEST(MarkupDialect, SpacingInsideTags) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"< a \t x = \"1\"y=\"2\"\r\n  z\t=\t\"3\" ></ a \t>"));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_EQ(Text(root.GetName()), u"a");
    ASSERT_EQ(root.GetAttributeCount(), 3);
    EXPECT_EQ(Text(root.GetAttributeName(0)), u"x");
    EXPECT_EQ(Text(root.GetAttributeValue(0)), u"1");
    EXPECT_EQ(Text(root.GetAttributeName(1)), u"y");
    EXPECT_EQ(Text(root.GetAttributeValue(1)), u"2");
    EXPECT_EQ(Text(root.GetAttributeName(2)), u"z");
    EXPECT_EQ(Text(root.GetAttributeValue(2)), u"3");
}

TEST(MarkupDialect, NamesOfLettersDigitsUnderscoreAndColon) {
    CMarkup reader;
    // Chinese characters count as letters, in element names and in attribute names alike. They are
    // written as escapes, so the test does not depend on the encoding the compiler assumes for the
    // source.
    ASSERT_TRUE(reader.Load(u"<ns:Item_2 data:key_9=\"v\"><\u6309\u94AE \u540D=\"\u503C\"/></ns:Item_2>"));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_EQ(Text(root.GetName()), u"ns:Item_2");
    EXPECT_EQ(Text(root.GetAttributeName(0)), u"data:key_9");
    EXPECT_EQ(Text(root.GetChild().GetName()), u"\u6309\u94AE");
    EXPECT_EQ(Text(root.GetChild().GetAttributeValue(u"\u540D")), u"\u503C");
}

TEST(MarkupDialect, TheCharacterAfterAnElementNameIsASeparator) {
    // Whatever stands between the name and the first attribute is stepped over, as a space
    // would be: the reader does not look at it.
    CMarkup reader;
    // The "/" here is not followed by ">", so it closes nothing: it is the one character stepped
    // over, and x is read as an ordinary attribute.
    ASSERT_TRUE(reader.Load(u"<a/x=\"1\"/>"));
    EXPECT_EQ(Text(reader.GetRoot().GetName()), u"a");
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"x")), u"1");
}

// Only the five entities in "all" are replaced, in lower case and with their ";". Anything else
// that starts with "&" stays as written and is no error. In "&&amp;" the first "&" begins no
// entity and is kept, the second does and becomes "&", which gives "&&".
TEST(MarkupDialect, Entities) {
    CMarkup reader;
    ASSERT_TRUE(
        reader.Load(u"<a all=\"&amp;&lt;&gt;&quot;&apos;\" nbsp=\"a&nbsp;b\" numeric=\"&#65;&#x42;\""
                    u" bare=\"a & b &\" twice=\"&&amp;\" unfinished=\"&amp\" upper=\"&AMP;\">"
                    u"x &lt;y&gt; &amp;&amp; z</a>"));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_EQ(Text(root.GetAttributeValue(u"all")), u"&<>\"'");
    EXPECT_EQ(Text(root.GetAttributeValue(u"nbsp")), u"a&nbsp;b");
    EXPECT_EQ(Text(root.GetAttributeValue(u"numeric")), u"&#65;&#x42;");
    EXPECT_EQ(Text(root.GetAttributeValue(u"bare")), u"a & b &");
    EXPECT_EQ(Text(root.GetAttributeValue(u"twice")), u"&&");
    EXPECT_EQ(Text(root.GetAttributeValue(u"unfinished")), u"&amp");
    EXPECT_EQ(Text(root.GetAttributeValue(u"upper")), u"&AMP;");
    EXPECT_EQ(Text(root.GetValue()), u"x <y> && z");
}

// Inside a value only the double quote ends it, so "<", ">" and "'" may stand there bare, as in w.
TEST(MarkupDialect, QuotesAndAngleBracketsThroughEntities) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a v=\"say &quot;hi&quot; &lt;b&gt;\" w=\"<>'\"/>"));
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"v")), u"say \"hi\" <b>");
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"w")), u"<>'");
}

// Replacement shortens both strings, the text from 7 units to 3 and the child's value from 4 to 1.
// Each must end at its new length, and the markup behind it must still be read from its old place.
TEST(MarkupDialect, TextWithEntitiesBeforeAChild) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a>x&amp;y<b v=\"&lt;\"/></a>"));
    EXPECT_EQ(Text(reader.GetRoot().GetValue()), u"x&y");
    EXPECT_EQ(Text(reader.GetRoot().GetChild().GetAttributeValue(u"v")), u"<");
}

// Keeping whitespace is the default, since nothing is set here. It covers the blanks around a text
// as well, up to the "<" of the first child.
TEST(MarkupDialect, WhitespacePreservedInValuesAndText) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a v=\"  two  \t spaces \r\n\"> \r\n\t text  \r\n<b/></a>"));
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"v")), u"  two  \t spaces \r\n");
    EXPECT_EQ(Text(reader.GetRoot().GetValue()), u" \r\n\t text  \r\n");
}

// Each run of whitespace becomes one space, whatever it is made of: the two spaces, tab and space
// in v, and the space, CR, LF and space in the text. The setting is made before Load, which reads
// by it.
TEST(MarkupDialect, WhitespaceCollapsedOnRequest) {
    CMarkup reader;
    reader.SetPreserveWhitespace(false);
    ASSERT_TRUE(reader.Load(u"<a v=\"x  \t y\">a \r\n b</a>"));
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"v")), u"x y");
    EXPECT_EQ(Text(reader.GetRoot().GetValue()), u"a b");
}

// An element closed with "/>" and one with nothing between its tags read alike. An empty attribute
// value looks the same as a missing attribute, so HasAttribute is needed to tell them apart.
TEST(MarkupDialect, EmptyElementsAndEmptyValues) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a><b/><c></c><d v=\"\"/></a>"));
    const CMarkupNode b = reader.GetRoot().GetChild();
    EXPECT_EQ(Text(b.GetValue()), u"");
    EXPECT_EQ(Text(b.GetSibling().GetValue()), u"");
    EXPECT_TRUE(b.GetSibling().GetSibling().HasAttribute(u"v"));
    EXPECT_EQ(Text(b.GetSibling().GetSibling().GetAttributeValue(u"v")), u"");
}

// Attributes of the same name are all kept, in the order written. A search by name stops at the
// first, so the later "again" can be reached by index alone. An index out of range, negative ones
// included, answers with an empty string.
TEST(MarkupDialect, AttributeAccess) {
    CMarkup reader;
    ASSERT_TRUE(reader.Load(u"<a first=\"1\" second=\"2\" first=\"again\"/>"));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_TRUE(root.HasAttributes());
    EXPECT_EQ(root.GetAttributeCount(), 3);
    EXPECT_EQ(Text(root.GetAttributeValue(u"first")), u"1");  // the first of that name
    EXPECT_EQ(Text(root.GetAttributeValue(2)), u"again");
    EXPECT_TRUE(root.HasAttribute(u"second"));
    EXPECT_FALSE(root.HasAttribute(u"Second"));
    EXPECT_EQ(Text(root.GetAttributeValue(u"missing")), u"");
    EXPECT_EQ(Text(root.GetAttributeName(3)), u"");
    EXPECT_EQ(Text(root.GetAttributeName(-1)), u"");
    EXPECT_EQ(Text(root.GetAttributeValue(3)), u"");

    // The checks below ask for the root anew, because `root` above belongs to the document that
    // this load replaces.
    ASSERT_TRUE(reader.Load(u"<a/>"));
    EXPECT_FALSE(reader.GetRoot().HasAttributes());
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeName(0)), u"");
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(0)), u"");
}

// The surplus attribute is dropped without an error, so the load succeeds and nothing tells the
// caller that k65 was there.
TEST(MarkupDialect, AtMost64AttributesAreKept) {
    std::u16string document = u"<a";
    for (int i = 1; i <= 65; ++i) {
        const std::u16string number = i < 10
                                          ? std::u16string(1, char16_t(u'0' + i))
                                          : std::u16string{char16_t(u'0' + i / 10), char16_t(u'0' + i % 10)};
        document += u" k" + number + u"=\"v" + number + u"\"";
    }
    document += u"/>";
    CMarkup reader;
    ASSERT_TRUE(reader.Load(document.c_str()));
    const CMarkupNode root = reader.GetRoot();
    EXPECT_EQ(root.GetAttributeCount(), 64);
    // The names count from 1 and the indexes from 0, so index 63, the last one kept, is k64.
    EXPECT_EQ(Text(root.GetAttributeName(63)), u"k64");
    EXPECT_EQ(Text(root.GetAttributeValue(u"k64")), u"v64");
    EXPECT_FALSE(root.HasAttribute(u"k65"));
    EXPECT_EQ(Text(root.GetAttributeValue(u"k65")), u"");
}

// A node that belongs to no document can be asked anything, which lets callers chain GetChild and
// GetSibling and test only the last result.
TEST(MarkupDialect, InvalidNodeAnswersEmpty) {
    const CMarkupNode node;
    EXPECT_FALSE(node.IsValid());
    EXPECT_FALSE(node.GetParent().IsValid());
    EXPECT_FALSE(node.GetSibling().IsValid());
    EXPECT_FALSE(node.GetChild().IsValid());
    EXPECT_FALSE(node.GetChild(u"a").IsValid());
    EXPECT_FALSE(node.HasChildren());
    EXPECT_FALSE(node.HasSiblings());
    EXPECT_FALSE(node.HasAttributes());
    EXPECT_FALSE(node.HasAttribute(u"a"));
    EXPECT_EQ(node.GetAttributeCount(), 0);
    EXPECT_EQ(Text(node.GetName()), u"");
    EXPECT_EQ(Text(node.GetValue()), u"");
    EXPECT_EQ(Text(node.GetAttributeName(0)), u"");
    EXPECT_EQ(Text(node.GetAttributeValue(0)), u"");
    EXPECT_EQ(Text(node.GetAttributeValue(u"a")), u"");
}

TEST(MarkupDialect, ReleaseEmptiesTheReader) {
    CMarkup reader(u"<a/>");
    ASSERT_TRUE(reader.IsValid());
    const CMarkupNode root = reader.GetRoot();
    reader.Release();
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
    EXPECT_FALSE(root.IsValid());  // a node outliving its document answers as invalid
    EXPECT_EQ(Text(root.GetName()), u"");
}

// A new reader is not the same as one that loaded an empty document: here IsValid is false, there
// it is true. Having loaded nothing is no error either, so the message is empty.
TEST(MarkupDialect, NothingLoadedYet) {
    CMarkup reader;
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
    EXPECT_TRUE(reader.GetLastErrorMessage().IsEmpty());
}

TEST(MarkupDialect, NullTextIsAnEmptyDocument) {
    CMarkup reader;
    EXPECT_TRUE(reader.Load(nullptr));
    EXPECT_TRUE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
}

// A reader that called itself for each level would need 100000 stack frames here. The test keeps
// to the same rule and walks down with a loop.
TEST(MarkupDialect, DeepNestingNeedsNoStack) {
    constexpr int kDepth = 100000;
    std::u16string document;
    // A level takes 3 units for "<e>" and 4 for "</e>", so 9 for each leaves ample room for the
    // text as well.
    document.reserve(kDepth * 9);
    for (int i = 0; i < kDepth; ++i) document += u"<e>";
    document += u"deep";
    for (int i = 0; i < kDepth; ++i) document += u"</e>";
    CMarkup reader;
    ASSERT_TRUE(reader.Load(document.c_str()));
    CMarkupNode node = reader.GetRoot();
    // The root is level 1, so the count at the innermost element equals kDepth.
    int depth = 1;
    while (node.HasChildren()) {
        node = node.GetChild();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(Text(node.GetValue()), u"deep");

    // And a failure at that depth unwinds nothing either.
    document.resize(kDepth * 3 + 4);  // cut inside the deepest element's text
    // What remains is 300000 units of start tags and the 4 of "deep". The end now falls in a text
    // far below a child of the root, where it is not accepted.
    EXPECT_FALSE(reader.Load(document.c_str()));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), kExpectedEndTagStart);
}

// ---- round trip of generated documents ----------------------------------------------------

// A tree, written out with entities, random spacing and comments, must read back as it was:
// this exercises the in-place entity replacement and termination on every path.
struct GeneratedNode {
    std::u16string name;
    // A list of pairs, not a map: the order written is checked, and the random names may repeat
    // within one element.
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    // Stands before the first child, the only place where the dialect lets an element have text.
    std::u16string text;
    std::vector<GeneratedNode> children;
};

// Makes a random tree with Node and writes it as a document with Write. Both draw from the same
// state, so a seed stands for one tree and one spelling of it only while the calls keep their
// order; one more draw anywhere changes everything after it.
class DocumentGenerator {
public:
    explicit DocumentGenerator(uint32_t seed) : m_state(seed) {}

    GeneratedNode Node(int depth) {
        GeneratedNode node;
        node.name = Name();
        const int attributes = Below(5);
        for (int i = 0; i < attributes; ++i) node.attributes.emplace_back(Name(), Value());
        // The root has depth 0 and nodes at depth 4 get no children, so a tree has at most five
        // levels, with up to three children for each node.
        const int children = depth < 4 ? Below(4) : 0;
        if (Below(2)) node.text = Value();
        for (int i = 0; i < children; ++i) node.children.push_back(Node(depth + 1));
        return node;
    }

    void Write(const GeneratedNode& node, std::u16string& out) {
        out += u"<" + node.name;
        for (const auto& [name, value] : node.attributes) {
            // The space ahead of the name is the required one: with none, the first attribute's
            // name would run on from the element's. The spaces around "=" may be empty.
            out +=
                Space(true) + name + Space(false) + u"=" + Space(false) + u"\"" + Escape(value, true) + u"\"";
        }
        out += Space(false);
        // An empty element takes the short form half of the time, so that both ways of writing it
        // are read.
        if (node.text.empty() && node.children.empty() && Below(2)) {
            out += u"/>";
            return;
        }
        // No loose whitespace is added between the text and what follows it, since it would read
        // back as part of the text.
        out += u">" + Escape(node.text, false);
        for (const GeneratedNode& child : node.children) {
            // A comment is harmless here even ahead of the first child, because it ends the text
            // just as the child would.
            if (Below(4) == 0) out += u"<!-- c -->";
            Write(child, out);
            // Behind a child whitespace is skipped and belongs to no text, so it may be added
            // freely.
            out += Space(false);
        }
        out += u"</" + Space(false) + node.name + Space(false) + u">";
    }

private:
    // Gives a number from 0 to n - 1, and n must not be 0. The lowest 8 bits are dropped because
    // they repeat soon in a generator of this kind: the multiplier and the addend are both odd, so
    // the lowest bit just alternates, and Below(2) without the shift would give 0, 1, 0, 1.
    int Below(int n) {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<int>((m_state >> 8) % static_cast<uint32_t>(n));
    }

    std::u16string Name() {
        // Digits appear in `rest` alone, so no generated name starts with one. A name has one to
        // six characters.
        static const std::u16string first = u"abcXYZ_:\u6309";
        static const std::u16string rest = u"abcXYZ_:019\u94AE";
        std::u16string name(1, first[Below(static_cast<int>(first.size()))]);
        for (int i = Below(6); i > 0; --i) name += rest[Below(static_cast<int>(rest.size()))];
        return name;
    }

    std::u16string Value() {
        // Mostly characters with a meaning for the reader: what starts and ends an entity, both
        // quotes, the angle brackets and whitespace. A value has 0 to 11 of them, so it may also
        // be empty.
        static const std::u16string alphabet = u"ab &<>'\"\t\r\n;\u6E38";
        std::u16string value;
        for (int i = Below(12); i > 0; --i) value += alphabet[Below(static_cast<int>(alphabet.size()))];
        return value;
    }

    std::u16string Space(bool required) {
        static const std::u16string spaces[] = {u"", u" ", u"\t", u"\r\n  ", u"   "};
        const std::u16string& space = spaces[Below(5)];
        // Where a separator is needed, an empty pick turns into one blank; the other picks stay as
        // drawn.
        return required && space.empty() ? u" " : space;
    }

    // Every "&" and "<" must be written as an entity, and the quote inside a value; the
    // others may be, or may stand as they are.
    std::u16string Escape(const std::u16string& text, bool inValue) {
        std::u16string out;
        for (char16_t c : text) {
            // A bare "&" might form an entity with what follows it, and a bare "<" would end a
            // text. A quote ends only a value, so in a text it falls under the optional ones
            // below.
            const bool mustEscape = c == '&' || c == '<' || (c == '"' && inValue);
            const bool mayEscape = c == '>' || c == '\'' || c == '"';
            if (!mustEscape && !(mayEscape && Below(2))) {
                out += c;
                continue;
            }
            switch (c) {
                case '&':
                    out += u"&amp;";
                    break;
                case '<':
                    out += u"&lt;";
                    break;
                case '>':
                    out += u"&gt;";
                    break;
                case '\'':
                    out += u"&apos;";
                    break;
                // Only the double quote is left for this case, as any character outside the five
                // has already been copied.
                default:
                    out += u"&quot;";
                    break;
            }
        }
        return out;
    }

    uint32_t m_state;
};

// An ASSERT leaves only the call it stands in, so after a mismatch the callers further up go on;
// the test looks at HasFailure once the whole tree has been compared.
void ExpectSameTree(const CMarkupNode& node, const GeneratedNode& expected) {
    ASSERT_TRUE(node.IsValid());
    EXPECT_EQ(Text(node.GetName()), expected.name);
    EXPECT_EQ(Text(node.GetValue()), expected.text);
    // Fatal because the loop below indexes `expected.attributes` by the reader's count, which
    // would run past the end if the reader had found more.
    ASSERT_EQ(node.GetAttributeCount(), static_cast<int>(expected.attributes.size()));
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        EXPECT_EQ(Text(node.GetAttributeName(i)), expected.attributes[i].first);
        EXPECT_EQ(Text(node.GetAttributeValue(i)), expected.attributes[i].second);
    }
    CMarkupNode child = node.GetChild();
    for (const GeneratedNode& expectedChild : expected.children) {
        // Where the reader has fewer children than expected, `child` is an invalid node and the
        // first check inside this call reports it.
        ExpectSameTree(child, expectedChild);
        EXPECT_EQ(Text(child.GetParent().GetName()), expected.name);
        child = child.GetSibling();
    }
    // The walk has used up the expected children, so a node still left here is one that the reader
    // made up.
    EXPECT_FALSE(child.IsValid());
}

TEST(MarkupRoundTrip, GeneratedDocumentsReadBackAsWritten) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        DocumentGenerator generator(seed);
        const GeneratedNode root = generator.Node(0);
        std::u16string document = u"<?xml version=\"1.0\"?>\r\n";
        generator.Write(root, document);
        CMarkup reader;
        ASSERT_TRUE(reader.Load(document.c_str()))
            << "seed " << seed << ": " << Utf16ToUtf8(reader.GetLastErrorMessage().View()) << " at "
            << Utf16ToUtf8(reader.GetLastErrorLocation().View());
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameTree(reader.GetRoot(), root);
        // Stops at the first bad seed; the trace names it, and running that seed alone gives the
        // same document.
        if (HasFailure()) break;
    }
}

// The reader scans values, texts and whitespace several code units at a time; every length
// around those steps, with and without entities, must read as if it went unit by unit.
TEST(MarkupDialect, ValuesTextsAndWhitespaceOfEveryLength) {
    // The two arrays go in pairs by index: what is written and what must be read. The last two
    // stay as they are, since neither is an entity of the dialect.
    const std::u16string entities[] = {u"", u"&amp;", u"&apos;&apos;", u"&lt;x&gt;", u"&", u"&nbsp;"};
    const std::u16string replaced[] = {u"", u"&", u"''", u"<x>", u"&", u"&nbsp;"};
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t e = 0; e < std::size(entities); ++e) {
            for (size_t at : {size_t{0}, length / 2, length}) {
                const std::u16string written =
                    std::u16string(at, u'a') + entities[e] + std::u16string(length - at, u'b');
                const std::u16string read =
                    std::u16string(at, u'a') + replaced[e] + std::u16string(length - at, u'b');
                // Between 0 and 18 tabs, so the gaps vary along with the values. With none, the
                // closing quote of v touches the name w, which is allowed.
                const std::u16string gap(length % 19, u'\t');
                const std::u16string document = u"<r" + gap + u" v=\"" + written + u"\"" + gap + u"w=\"" +
                                                written + written + u"\">" + written + u"<c/>" + gap +
                                                u"</r>";
                CMarkup reader;
                ASSERT_TRUE(reader.Load(document.c_str())) << Utf16ToUtf8(document);
                const CMarkupNode root = reader.GetRoot();
                EXPECT_EQ(Text(root.GetAttributeValue(u"v")), read) << Utf16ToUtf8(document);
                // The value written twice moves its second half to another place, and a
                // replacement in the first half must not disturb it.
                EXPECT_EQ(Text(root.GetAttributeValue(u"w")), read + read) << Utf16ToUtf8(document);
                // The gap stands behind "<c/>", so it must not show up in the root's text.
                EXPECT_EQ(Text(root.GetValue()), read) << Utf16ToUtf8(document);
                EXPECT_EQ(Text(root.GetChild().GetName()), u"c") << Utf16ToUtf8(document);
            }
        }
    }
}

// Names are scanned sixteen code units at a time as well, and a tag is looked at 64 units at a
// time from its name on: every length around those steps and long enough to push the
// attributes out of the first look, with a letter beyond ASCII at the start, inside or at the
// end, must end where the name does.
TEST(MarkupDialect, NamesOfEveryLength) {
    const std::u16string letters = u"aZ09_:";
    for (size_t length = 1; length <= 60; ++length) {
        std::u16string plain;
        for (size_t i = 0; i < length; ++i) plain += letters[i % letters.size()];
        // Four names of each length are tried: one in ASCII only, and one each with the wide
        // letter at the first, middle and last place.
        std::vector<std::u16string> names{plain};
        for (size_t at : {size_t{0}, length / 2, length - 1}) {
            std::u16string beyondAscii = plain;
            beyondAscii[at] = u'\u6309';
            names.push_back(beyondAscii);
        }
        for (const std::u16string& name : names) {
            const std::u16string element = u"e" + name;  // an element name starts with no digit here either
            for (const char16_t* after : {u"/>", u" />", u"\t/>"}) {
                const std::u16string document =
                    u"<" + element + u" " + name + u"=\"1\" " + name + u"x =\"2\"" + after;
                CMarkup reader;
                ASSERT_TRUE(reader.Load(document.c_str())) << Utf16ToUtf8(document);
                const CMarkupNode root = reader.GetRoot();
                EXPECT_EQ(Text(root.GetName()), element) << Utf16ToUtf8(document);
                EXPECT_EQ(Text(root.GetAttributeName(0)), name) << Utf16ToUtf8(document);
                EXPECT_EQ(Text(root.GetAttributeName(1)), name + u"x") << Utf16ToUtf8(document);
            }
        }
    }
}

// The attributes of a tag are looked at a fixed stretch at a time from a name on, and the
// next attributes are read from the same look while they start early enough in it: names and
// values, and the entities in them, must read alike wherever the lengths before them put
// them, inside the stretch, across its end or beyond it.
TEST(MarkupDialect, AttributesWhereverTheNamesBeforeThemEnd) {
    // Each value holds its entity twice, once at a moving place and once at its end. With a name
    // of 36 units, 24 letters and the three "&apos;", the first value starts 41 units into the tag
    // and is 24 + 2 * 18 = 60 long, so the second attribute begins far behind the first 64 units.
    const std::u16string entities[] = {u"", u"&apos;", u"&amp;x&lt;", u"&apos;&apos;&apos;", u"&"};
    const std::u16string replaced[] = {u"", u"'", u"&x<", u"'''", u"&"};
    for (size_t nameLength = 1; nameLength <= 36; ++nameLength) {
        const std::u16string name(nameLength, u'n');
        for (size_t length = 0; length <= 24; length += 3) {
            for (size_t e = 0; e < std::size(entities); ++e) {
                for (size_t at : {size_t{0}, length / 2, length}) {
                    const std::u16string written = std::u16string(at, u'a') + entities[e] +
                                                   std::u16string(length - at, u'b') + entities[e];
                    const std::u16string read = std::u16string(at, u'a') + replaced[e] +
                                                std::u16string(length - at, u'b') + replaced[e];
                    const std::u16string document = u"<r " + name + u"=\"" + written + u"\" " + name +
                                                    u"y=\"" + written + u"\" z=\"1\"/>";
                    CMarkup reader;
                    ASSERT_TRUE(reader.Load(document.c_str())) << Utf16ToUtf8(document);
                    const CMarkupNode root = reader.GetRoot();
                    ASSERT_EQ(root.GetAttributeCount(), 3) << Utf16ToUtf8(document);
                    EXPECT_EQ(Text(root.GetAttributeName(0)), name) << Utf16ToUtf8(document);
                    EXPECT_EQ(Text(root.GetAttributeValue(0)), read) << Utf16ToUtf8(document);
                    EXPECT_EQ(Text(root.GetAttributeName(1)), name + u"y") << Utf16ToUtf8(document);
                    EXPECT_EQ(Text(root.GetAttributeValue(1)), read) << Utf16ToUtf8(document);
                    // Shows that reading goes on properly behind two values that have both been
                    // shortened.
                    EXPECT_EQ(Text(root.GetAttributeValue(u"z")), u"1") << Utf16ToUtf8(document);
                }
            }
        }
    }
}

// End tags are compared with the open element's name several units at a time: every length
// around those steps, the names differing at any unit, and a document cut off inside the end
// tag.
TEST(MarkupDialect, EndTagsOfEveryLength) {
    for (size_t length = 1; length <= 40; ++length) {
        std::u16string name;
        // Neighbouring letters differ, so a comparison that is off by a unit would not match by
        // chance.
        for (size_t i = 0; i < length; ++i) name += static_cast<char16_t>(u'a' + i % 26);
        CMarkup reader;
        const std::u16string closed = u"<" + name + u"><c/></" + name + u">";
        ASSERT_TRUE(reader.Load(closed.c_str())) << Utf16ToUtf8(closed);
        EXPECT_EQ(Text(reader.GetRoot().GetName()), name);
        for (size_t at = 0; at < length; ++at) {
            std::u16string other = name;
            // The names hold small letters only, so "Z" differs from whatever stood there, and at
            // this one place.
            other[at] = u'Z';
            const std::u16string mismatched = u"<r><" + name + u"></" + other + u"></r>";
            EXPECT_FALSE(reader.Load(mismatched.c_str())) << Utf16ToUtf8(mismatched);
            EXPECT_EQ(Text(reader.GetLastErrorMessage()), kUnmatchedClosingTag);
            // The location starts at the end tag's name even when the difference comes late in it.
            // The longest is 40 + 5 = 45 units, which is under the limit of 49.
            EXPECT_EQ(Text(reader.GetLastErrorLocation()),
                      (other + u"></r>").substr(0, kMarkupMaxErrorLocation));
        }
        // From nothing after "</" up to all but the last letter. The element is a child of the
        // root, whose end tag might be left out altogether, but once "</" is there the tag must be
        // complete.
        for (size_t cut = 0; cut < length; ++cut) {
            const std::u16string cutOff = u"<r><" + name + u"></" + name.substr(0, cut);
            EXPECT_FALSE(reader.Load(cutOff.c_str())) << Utf16ToUtf8(cutOff);
            EXPECT_EQ(Text(reader.GetLastErrorMessage()), kUnmatchedClosingTag);
            EXPECT_EQ(Text(reader.GetLastErrorLocation()), name.substr(0, cut));
        }
    }
}

// An entity's name is read several units at once: a document that ends inside one, in a text
// or in a value, keeps what was written there as it is.
TEST(MarkupDialect, DocumentEndingInsideAnEntity) {
    for (const std::u16string entity : {u"&apos;", u"&quot;", u"&amp;", u"&lt;", u"&gt;"}) {
        // From the "&" alone to the entity without its ";".
        for (size_t cut = 1; cut < entity.size(); ++cut) {
            const std::u16string written = entity.substr(0, cut);
            CMarkup reader;
            // The root's text may run to the end of the document, so this loads and keeps the
            // piece as plain text. The same piece in a value fails, because the closing quote is
            // missing.
            ASSERT_TRUE(reader.Load((u"<r>x" + written).c_str())) << Utf16ToUtf8(written);
            EXPECT_EQ(Text(reader.GetRoot().GetValue()), u"x" + written);
            EXPECT_FALSE(reader.Load((u"<r v=\"x" + written).c_str())) << Utf16ToUtf8(written);
            EXPECT_EQ(Text(reader.GetLastErrorMessage()), kErrorParsingAttributeString);
            EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"");
        }
    }
}

// Of the printable ASCII characters, exactly letters, digits, "_" and ":" continue a name.
TEST(MarkupDialect, EveryOtherAsciiCharacterEndsAName) {
    // Starts behind the space, which separates, and stops ahead of 0x7F.
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        const bool continues = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                               (c >= u'0' && c <= u'9') || c == u'_' || c == u':';
        const std::u16string document = std::u16string(u"<r n") + c + u"m=\"1\"/>";
        CMarkup reader;
        const bool loaded = reader.Load(document.c_str());
        // A character that ends the name leaves the reader looking for "=" and finding something
        // else: in "n-m" the name is "n" and the "-" fails the load. Even "=" itself fails, as "m"
        // is then no quoted value.
        EXPECT_EQ(loaded, continues) << Utf16ToUtf8(document);
        if (loaded) {
            EXPECT_EQ(Text(reader.GetRoot().GetAttributeName(0)), std::u16string(u"n") + c + u"m");
        }
    }
}

// A document that ends inside a value, a comment or whitespace, at every length: the scans
// must stop at its end however close to it they start.
TEST(MarkupFailure, CutOffAtEveryLength) {
    for (size_t length = 0; length <= 24; ++length) {
        const std::u16string run(length, u'x');
        const std::u16string spaces(length, u' ');
        CMarkup reader;
        EXPECT_FALSE(reader.Load((u"<a v=\"" + run).c_str()));
        EXPECT_EQ(Text(reader.GetLastErrorMessage()), kErrorParsingAttributeString);
        EXPECT_TRUE(reader.Load((u"<a>" + run).c_str())) << "the root's text may run to the end";
        EXPECT_EQ(Text(reader.GetRoot().GetValue()), run);
        // An open comment among the children of the root would be accepted; one level deeper, as
        // here, the end of the document is a failure.
        EXPECT_FALSE(reader.Load((u"<a><b><!--" + run).c_str()));
        EXPECT_EQ(Text(reader.GetLastErrorMessage()), kExpectedStartTag);
        EXPECT_FALSE(reader.Load((u"<a" + spaces).c_str()));
        // With no space the name itself runs into the end. One space is enough to finish the name,
        // and then it is the closing of the tag that is missing.
        EXPECT_EQ(Text(reader.GetLastErrorMessage()),
                  length == 0 ? kErrorParsingElementName : kExpectedStartTagClosing);
    }
}

// ---- bytes: marks, encodings, line ends ---------------------------------------------------

void ExpectLoginLayout(const CMarkup& reader) {
    // The same checks serve the UTF-8 and the UTF-16 fixtures, so those files must hold the same
    // layout and change together.
    const CMarkupNode window = reader.GetRoot();
    ASSERT_TRUE(window.IsValid());
    EXPECT_EQ(Text(window.GetName()), u"Window");
    EXPECT_EQ(Text(window.GetAttributeValue(u"size")), u"1080,623");
    EXPECT_EQ(Text(window.GetAttributeValue(u"bktrans")), u"true");
    // The line end and indent ahead of the first child are a text like any other, and CR LF is not
    // turned into LF.
    EXPECT_EQ(Text(window.GetValue()), u"\r\n\t");

    const CMarkupNode font = window.GetChild(u"Font");
    EXPECT_EQ(Text(font.GetAttributeValue(u"name")), u"\u5FAE\u8F6F\u96C5\u9ED1");

    const CMarkupNode container = window.GetChild(u"Container");
    EXPECT_EQ(Text(container.GetAttributeValue(u"bkimage")), u"file='bg.png' corner='4,4,4,4'");

    const CMarkupNode button = container.GetChild(u"Button");
    EXPECT_EQ(button.GetAttributeCount(), 3);
    EXPECT_EQ(Text(button.GetAttributeValue(u"name")), u"closebtn");
    EXPECT_EQ(Text(button.GetAttributeValue(u"tooltip")), u"\u5173\u95ED&nbsp;x");

    const CMarkupNode label = container.GetChild(u"Label");
    // The tab stays a tab, where an XML parser would normalise it to a space in an attribute
    // value.
    EXPECT_EQ(Text(label.GetAttributeValue(u"text")), u"a\tb");
    EXPECT_EQ(Text(label.GetValue()), u"line one\r\n\tline two");
}

TEST(MarkupBytes, Utf8WithMarkCrLfAndTabs) {
    CMarkup reader;
    ASSERT_TRUE(LoadBytes(reader, ReadFixture("markup/layout_bom_crlf.xml")));
    ExpectLoginLayout(reader);
}

TEST(MarkupBytes, Utf8WithoutMark) {
    const std::string bytes = ReadFixture("markup/layout_bom_crlf.xml");
    // Makes sure that the three bytes dropped below are the mark; if the fixture lost it, they
    // would be the start of the document.
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    CMarkup reader;
    ASSERT_TRUE(LoadBytes(reader, bytes.substr(3)));
    ExpectLoginLayout(reader);
}

// Both files are read with the same encoding constant, so the byte order has to come from the
// bytes themselves.
TEST(MarkupBytes, Utf16LittleAndBigEndian) {
    CMarkup reader;
    ASSERT_TRUE(LoadBytes(reader, ReadFixture("markup/layout_utf16le.xml"), kMarkupEncodingUtf16));
    ExpectLoginLayout(reader);
    ASSERT_TRUE(LoadBytes(reader, ReadFixture("markup/layout_utf16be.xml"), kMarkupEncodingUtf16));
    ExpectLoginLayout(reader);
}

TEST(MarkupBytes, Utf16ReadAsUtf8IsRejected) {
    // FF FE become two U+FFFD and the NUL after "<" ends the text.
    CMarkup reader;
    EXPECT_FALSE(LoadBytes(reader, ReadFixture("markup/layout_utf16le.xml")));
    EXPECT_EQ(Text(reader.GetLastErrorMessage()), kExpectedStartTag);
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"\uFFFD\uFFFD<");
}

TEST(MarkupBytes, MarkSkippedOnlyAsAWholeMark) {
    CMarkup reader;
    EXPECT_TRUE(LoadBytes(reader, "\xEF\xBB\xBF<a/>"));
    EXPECT_TRUE(LoadBytes(reader, "\xEF\xBB\xBF"));  // the mark alone: an empty document
    EXPECT_FALSE(reader.GetRoot().IsValid());
    // The two bytes are the start of one character cut short, so they become a single U+FFFD,
    // which is text where the root must start.
    EXPECT_FALSE(LoadBytes(reader, "\xEF\xBB"));  // fewer than 3 bytes: decoded, not skipped
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"\uFFFD");
    // The second mark is decoded to U+FEFF, which lies above the space character and so does not
    // count as whitespace ahead of the root.
    EXPECT_FALSE(LoadBytes(reader, "\xEF\xBB\xBF\xEF\xBB\xBF<a/>"));  // only one mark is skipped
    EXPECT_EQ(Text(reader.GetLastErrorLocation()), u"\uFEFF<a/>");
}

TEST(MarkupBytes, NulEndsTheDocument) {
    CMarkup reader;
    // The length is given because a string built from the bare literal would stop at the NUL. It
    // counts 4 units of markup, the NUL and 9 of what follows, which would fail the load if it
    // were read.
    ASSERT_TRUE(LoadBytes(reader, std::string("<a/>\0<<garbage", 14)));
    EXPECT_FALSE(reader.GetRoot().HasSiblings());
    // Here 10 + 1 + 4 bytes. The "</c>" would not match the open "b", so success shows that the
    // end was taken at the NUL.
    ASSERT_TRUE(LoadBytes(reader, std::string("<a><b>text\0</c>", 15)));  // ends in a root child's text
    EXPECT_EQ(Text(reader.GetRoot().GetChild().GetValue()), u"text");
}

TEST(MarkupBytes, InvalidUtf8BecomesReplacementCharacters) {
    CMarkup reader;
    ASSERT_TRUE(LoadBytes(reader, "<a v=\"\xC3\xA9\xFF\xF0\x9F\x98\x80\"/>"));
    EXPECT_EQ(Text(reader.GetRoot().GetAttributeValue(u"v")), u"\u00E9\uFFFD\xD83D\xDE00");
}

TEST(MarkupBytes, EmptyInput) {
    CMarkup reader;
    // A null pointer is allowed with a size of 0 and counts as an empty document, as Load(nullptr)
    // does.
    EXPECT_TRUE(reader.LoadFromMem(nullptr, 0, kMarkupEncodingUtf8));
    EXPECT_TRUE(reader.IsValid());
    EXPECT_FALSE(reader.GetRoot().IsValid());
}

}  // namespace
