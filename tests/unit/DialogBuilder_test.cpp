/*
 * Feeds small layout texts to the dialog builder and checks what comes out: the control tree, the
 * settings left on the manager, and the error messages. BuildLayoutText hands back an owned root.
 * Tests that look controls up by name first move that root into a CPaintManagerCore with
 * AttachDialog and then search there. ProbeCallback and ProbeContainerUI watch a build from the
 * inside, while SizeRecordingManager notes the size notifications a build causes. The resource
 * archive is shared by the whole process, so the test that fills it resets it before and after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/LayoutLoading.h"
#include "tests/unit/RecordingPaintContext.h"
#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// A container that notes, when its first attribute arrives, what the builder had already
// done to it.
class ProbeContainerUI : public CContainerUI {
public:
    // The tests only compare these pointers and never follow them, so an entry stays usable after
    // its probe is gone. The -1 can't be mistaken for a real child count.
    struct Seen {
        int childCount = -1;
        CPaintManagerCore* manager = nullptr;
        CControlUI* parent = nullptr;
    };
    // The log is held by reference and belongs to the ProbeCallback that made the probe, so the
    // callback has to outlive any attribute call on it.
    explicit ProbeContainerUI(std::vector<Seen>& log) : m_log(log) {}
    const char16_t* GetClass() const override { return u"ProbeUI"; }
    // The snapshot is taken before the base class sees the attribute, so the attribute's own
    // effect can't show up in it. A probe without attributes leaves no entry, and the log's order
    // is the order in which probes received their first attribute.
    void SetAttribute(std::u16string_view name, std::u16string_view value) override {
        if (!m_noted) m_log.push_back({GetCount(), GetManager(), GetParent()});
        m_noted = true;
        CContainerUI::SetAttribute(name, value);
    }

private:
    std::vector<Seen>& m_log;
    bool m_noted = false;
};

// Makes "Probe" elements, and answers null for everything else; records every name asked.
class ProbeCallback : public IDialogBuilderCallback {
public:
    // Returning null tells the builder that the callback doesn't know the element either, and the
    // element is then skipped. The name is noted before the decision, so refused names are in the
    // list too.
    std::unique_ptr<CControlUI> CreateControl(const char16_t* elementName) override {
        asked.emplace_back(elementName);
        // Wrapping the pointer in a view compares the characters; a bare == would compare
        // addresses.
        if (std::u16string_view(elementName) == u"Probe") return std::make_unique<ProbeContainerUI>(seen);
        return nullptr;
    }
    std::vector<std::u16string> asked;
    std::vector<ProbeContainerUI::Seen> seen;
};

TEST(DialogBuilder, PosAndSizeAttributesApplyInDocumentOrder) {
    // Each attribute acts when it is reached, so a later one overrides an earlier one:
    // pos="0,0,0,0" after width 8 sets the size back to 0. In "10,20,5,15" the size would be 5-10
    // = -5 by 15-20 = -5, so 8 and 9 stay and the box ends at 10+8 = 18 and 20+9 = 29. With a
    // parent 100 wide, -30 and -10 become 100-30 = 70 and 100-10 = 90.
    const struct {
        const char* what;
        std::u16string attributes;
        Box expected;
    } cases[] = {
        {"pos then width and height", u"pos=\"0,0,0,0\" width=\"8\" height=\"8\"", {0, 0, 8, 8}},
        {"width and height then pos", u"width=\"8\" height=\"8\" pos=\"0,0,0,0\"", {0, 0, 0, 0}},
        {"a negative size in pos leaves the old one",
         u"width=\"8\" height=\"9\" pos=\"10,20,5,15\"",
         {10, 20, 18, 29}},
        {"a negative left counts the right edge from the parent's right",
         u"pos=\"-30,5,-10,25\"",
         {70, 5, 90, 25}},
        {"negative width and height are ignored",
         u"pos=\"1,2,11,22\" width=\"-5\" height=\"-1\"",
         {1, 2, 11, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Window itself makes no control, so the root here is the Container and the control under
        // test is its first item.
        std::unique_ptr<CControlUI> root =
            BuildLayoutText(u"<Window><Container><Control name=\"c\" float=\"true\" " + c.attributes +
                            u"/></Container></Window>");
        ASSERT_NE(root, nullptr);
        // The container needs its box before the child's is read, because the negative left is
        // measured from the container's right edge at 100.
        root->SetPos(RECT{0, 0, 100, 100});
        EXPECT_EQ(BoxOf(root->AsContainer()->GetItemAt(0)->GetPos()), c.expected);
    }
}

TEST(DialogBuilder, AnElementKeepsOnlyItsFirst64Attributes) {
    // Puts the given number of filler attributes (a0, a1 and so on) ahead of the one under test,
    // so that one sits at position fillers + 1.
    auto withFillers = [](int fillers, const std::u16string& last) {
        std::u16string element = u"<Window><Control";
        for (int i = 0; i < fillers; ++i) {
            const std::string filler = " a" + std::to_string(i) + "=\"0\"";
            // The filler is plain ASCII, so widening it char by char gives the right UTF-16 text.
            element += std::u16string(filler.begin(), filler.end());
        }
        return element + u" " + last + u"/></Window>";
    };
    std::unique_ptr<CControlUI> kept = BuildLayoutText(withFillers(63, u"name=\"in\""));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetName(), u"in") << "the 64th attribute is read";

    // Going past the limit doesn't fail the build: the control still exists and only the surplus
    // attribute is lost.
    std::unique_ptr<CControlUI> dropped = BuildLayoutText(withFillers(64, u"name=\"out\""));
    ASSERT_NE(dropped, nullptr);
    EXPECT_TRUE(dropped->GetName().IsEmpty()) << "the 65th attribute is not";
}

TEST(DialogBuilder, EntitiesInValuesArePassedOnReplaced) {
    // The values are delimited by double quotes, so a quote inside one has to be written as an
    // entity. &nbsp; is not among the replaced entities and comes through letter for letter.
    std::unique_ptr<CControlUI> root = BuildLayoutText(
        u"<Window><Control bkimage=\"file=&apos;a.png&apos; mask=&apos;0xffff00ff&apos;\" "
        u"text=\"&lt;&amp;&gt;&quot;&nbsp;\"/></Window>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetBkImage(), u"file='a.png' mask='0xffff00ff'");
    EXPECT_EQ(root->GetText(), u"<&>\"&nbsp;");
}

TEST(DialogBuilder, UnknownElementsAreSkippedWithEverythingInside) {
    CPaintManagerCore manager(NoImages());
    ProbeCallback callback;
    std::unique_ptr<CControlUI> root = BuildLayoutText(
        u"<Window><VerticalLayout name=\"v\"><Bogus name=\"b\"><Button name=\"inner\"/></Bogus>"
        u"<Label name=\"after\"/><button name=\"lower\"/></VerticalLayout></Window>",
        &manager, &callback);
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
    EXPECT_EQ(manager.FindControl(u"b"), nullptr);
    EXPECT_EQ(manager.FindControl(u"inner"), nullptr);
    EXPECT_EQ(manager.FindControl(u"lower"), nullptr) << "element names are case-sensitive";
    ASSERT_NE(manager.FindControl(u"after"), nullptr);
    // Three elements were written inside the layout. Bogus went together with its Button, and the
    // lower-case button went too, which leaves the Label.
    EXPECT_EQ(manager.FindControl(u"v")->AsContainer()->GetCount(), 1);
    // The callback is asked about the names the toolkit does not know, and only those.
    EXPECT_EQ(callback.asked, (std::vector<std::u16string>{u"Bogus", u"button"}));
}

TEST(DialogBuilder, TheCallbackMakesControlsForItsOwnElements) {
    ProbeCallback callback;
    // No manager is passed, so this also shows that a callback works without one. The Label inside
    // the probe is built by the toolkit and joins it as it would join a built-in container.
    std::unique_ptr<CControlUI> root = BuildLayoutText(
        u"<Window><Probe name=\"p\"><Label name=\"l\"/></Probe></Window>", nullptr, &callback);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::u16string_view(root->GetClass()), u"ProbeUI");
    ASSERT_EQ(root->AsContainer()->GetCount(), 1);
    EXPECT_EQ(root->AsContainer()->GetItemAt(0)->GetName(), u"l");
}

TEST(DialogBuilder, ChildrenAreAddedBeforeTheirParentTakesItsAttributesWithTheManagerAttached) {
    CPaintManagerCore manager(NoImages());
    ProbeCallback callback;
    // Both probes carry a name because a probe notes its state only when an attribute arrives.
    std::unique_ptr<CControlUI> root = BuildLayoutText(
        u"<Window><Probe name=\"outer\"><Label/><Probe name=\"inner\"><Control/><Control/><Control/></Probe>"
        u"</Probe></Window>",
        &manager, &callback);
    ASSERT_NE(root, nullptr);
    // The inner probe finishes first; each had all its children and its parent already.
    ASSERT_EQ(callback.seen.size(), 2u);
    EXPECT_EQ(callback.seen[0].childCount, 3);
    EXPECT_EQ(callback.seen[0].manager, &manager);
    EXPECT_EQ(callback.seen[0].parent, root.get());
    // The two children are the Label and the inner probe; the three controls further down belong
    // to the inner one.
    EXPECT_EQ(callback.seen[1].childCount, 2);
    EXPECT_EQ(callback.seen[1].manager, &manager);
    // The outer probe is the result of the build and no parent was passed in, so it has none.
    EXPECT_EQ(callback.seen[1].parent, nullptr);
}

TEST(DialogBuilder, EveryElementOfTheVocabularyMakesAControlOfItsClass) {
    const struct {
        std::u16string element;
        std::u16string className;
        bool holdsChildren;
    } cases[] = {
        {u"Include", u"IncludeUI", true},
        {u"TreeNode", u"TreeNodeUI", true},
        {u"Control", u"ControlUI", false},
        {u"Container", u"ContainerUI", true},
        {u"VerticalLayout", u"VerticalLayoutUI", true},
        {u"HorizontalLayout", u"HorizontalLayoutUI", true},
        {u"TileLayout", u"TileLayoutUI", true},
        {u"TabLayout", u"TabLayoutUI", true},
        {u"ChildLayout", u"ChildLayoutUI", true},
        {u"ActiveX", u"ActiveXUI", false},
        {u"WebBrowser", u"WebBrowserUI", false},
        {u"Label", u"LabelUI", false},
        {u"Text", u"TextUI", false},
        {u"Button", u"ButtonUI", false},
        {u"Option", u"OptionUI", false},
        {u"CheckBox", u"CheckBoxUI", false},
        {u"Edit", u"EditUI", false},
        {u"RichEdit", u"RichEditUI", true},
        {u"Combo", u"ComboUI", true},
        {u"ComboBox", u"ComboBoxUI", true},
        {u"List", u"ListUI", true},
        {u"ListHeader", u"ListHeaderUI", true},
        {u"ListHeaderItem", u"ListHeaderItemUI", false},
        {u"ListLabelElement", u"ListLabelElementUI", false},
        {u"ListTextElement", u"ListTextElementUI", false},
        {u"ListContainerElement", u"ListContainerElementUI", true},
        {u"Progress", u"ProgressUI", false},
        {u"Slider", u"SliderUI", false},
        {u"ScrollBar", u"ScrollBarUI", false},
        {u"DateTime", u"DateTimeUI", false},
        {u"TreeView", u"TreeViewUI", true},
    };
    // Each round has its own manager, so the names x, inside and next are looked up in that
    // round's tree alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(Printable(c.element));
        CPaintManagerCore manager(NoImages());
        // The element under test gets a child and a following sibling. The sibling shows that
        // building goes on at the right level whether the child was kept or dropped.
        std::unique_ptr<CControlUI> root = BuildLayoutText(
            u"<Window><Container><" + c.element + u" name=\"x\"><Control name=\"inside\"/></" + c.element +
                u"><Control name=\"next\"/></Container></Window>",
            &manager);
        ASSERT_TRUE(manager.AttachDialog(std::move(root)));
        CControlUI* control = manager.FindControl(u"x");
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(std::u16string_view(control->GetClass()), c.className);
        EXPECT_EQ(control->AsContainer() != nullptr, c.holdsChildren);
        CControlUI* inside = manager.FindControl(u"inside");
        EXPECT_EQ(inside != nullptr, c.holdsChildren) << "a control that holds no children drops them";
        // A null here is the expected result for controls that hold no children, so the parent is
        // checked only when the child exists.
        if (inside) {
            EXPECT_EQ(inside->GetParent(), control);
        }
        ASSERT_NE(manager.FindControl(u"next"), nullptr);
        EXPECT_EQ(manager.FindControl(u"next")->GetParent(), manager.GetRoot());
    }
}

TEST(DialogBuilder, TheFirstControlUnderTheRootIsTheResult) {
    // Neither Font nor the unknown Bogus makes a control, so the Label is the first one although
    // it is the third element.
    const std::u16string layout =
        u"<Window><Font name=\"f\"/><Bogus/><Label name=\"first\"/><Button name=\"second\"/></Window>";
    std::unique_ptr<CControlUI> alone = BuildLayoutText(layout);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetName(), u"first");
    EXPECT_EQ(alone->GetParent(), nullptr);

    CContainerUI parent;
    CMarkup markup;
    ASSERT_TRUE(markup.Load(layout.c_str()));
    // With a parent given, the result is a plain pointer to a control that the parent holds, not
    // an owned tree.
    CControlUI* first = CDialogBuilder::Build(markup, nullptr, nullptr, parent);
    ASSERT_EQ(parent.GetCount(), 2) << "with a parent every control under the root joins it";
    EXPECT_EQ(first, parent.GetItemAt(0));
    EXPECT_EQ(parent.GetItemAt(0)->GetName(), u"first");
    EXPECT_EQ(parent.GetItemAt(1)->GetName(), u"second");
    EXPECT_EQ(first->GetParent(), &parent);
}

TEST(DialogBuilder, LayoutsWithoutAControlBuildNothing) {
    // In order: an empty root, a root holding only a font and an unknown element that takes its
    // Label with it, a root that is itself a Label (only elements below the root become controls),
    // and a text with no element at all.
    for (const std::u16string layout :
         {u"<Window/>", u"<Window><Font name=\"f\"/><Bogus><Label/></Bogus></Window>", u"<Label/>",
          u"<?xml version=\"1.0\"?><!-- nothing -->"}) {
        SCOPED_TRACE(Printable(layout));
        CMarkup markup;
        markup.Load(layout.c_str());
        EXPECT_EQ(CDialogBuilder::Build(markup, nullptr, nullptr), nullptr);
    }
}

TEST(DialogBuilder, LayoutTextIsParsedDirectlyAndFailuresKeepTheReason) {
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root = builder.Create(u"<Window><Label name=\"direct\"/></Window>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), u"direct");

    // A fresh builder makes sure the message comes from this call. Attribute values in single
    // quotes are rejected.
    CDialogBuilder failing;
    EXPECT_EQ(failing.Create(u"<Window><Label name='single'/></Window>"), nullptr);
    EXPECT_EQ(failing.GetLastErrorMessage(), u"Expected attribute value");
}

TEST(DialogBuilder, AnEntryNameIsReadFromTheSkinPackage) {
    // Clears any package set earlier in the process, so that the first Create really finds none.
    CResourceArchive::ResetForTests();
    CDialogBuilder beforePackage;
    EXPECT_EQ(beforePackage.Create(u"playGameWindow.xml"), nullptr);
    EXPECT_EQ(beforePackage.GetLastErrorMessage(), u"Error opening zip file");

    const std::vector<uint8_t> layout = ReadLayoutFixture("playGameWindow.xml");
    const ZipFixture package =
        BuildZipFixture({{"playGameWindow.xml", std::string(layout.begin(), layout.end())}});
    // The archive gets a pointer and a length, and package stays in scope until the reset at the
    // end of the test.
    CResourceArchive::SetResourceZip(package.bytes.data(), static_cast<uint32_t>(package.bytes.size()));

    CPaintManagerCore manager(NoImages());
    CDialogBuilder builder;
    // The entry was stored as playGameWindow.xml, so finding it under this spelling shows that the
    // lookup ignores case.
    std::unique_ptr<CControlUI> root = builder.Create(u"PLAYGAMEWINDOW.XML", {}, nullptr, &manager);
    ASSERT_NE(root, nullptr) << Printable(builder.GetLastErrorMessage().View());
    ASSERT_TRUE(manager.AttachDialog(std::move(root)));
    EXPECT_NE(manager.FindControl(u"closebtn"), nullptr);
    EXPECT_EQ(manager.GetInitSize().cx, 637);

    // With a package set but no such entry, the message differs from the one given when there is
    // no package.
    CDialogBuilder missing;
    EXPECT_EQ(missing.Create(u"login.xml"), nullptr);
    EXPECT_EQ(missing.GetLastErrorMessage(), u"Could not find ziped file");
    CResourceArchive::ResetForTests();
}

TEST(DialogBuilder, FontElementsDeclareTheWindowFonts) {
    CPaintManagerCore manager(NoImages());
    // What counts is that a name is present, not that it has text: the first Font has none and
    // declares nothing, while name="" declares a font with the default size 12. For "A",
    // bold="TRUE" stays false because only lower-case "true" counts, and the later size 11
    // replaces 9. The 40-character name is cut to 31.
    std::unique_ptr<CControlUI> root = BuildLayoutText(
        u"<Window><Font size=\"20\"/>"
        u"<Font name=\"新宋体\" size=\"15\" bold=\"true\" italic=\"false\"/>"
        u"<Font name=\"\"/>"
        u"<Font name=\"A\" bold=\"TRUE\" italic=\"true\" size=\"9\" size=\"11\"/>"
        u"<Label><Font name=\"nested\"/></Label>"
        u"<Font name=\"0123456789012345678901234567890123456789\"/>"
        u"</Window>",
        &manager);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(manager.GetFontCount(), 4)
        << "a Font without a name declares nothing; nested ones are no fonts";
    const struct {
        std::u16string face;
        int size;
        bool bold;
        bool italic;
    } expected[] = {
        {u"新宋体", 15, true, false},
        {u"", 12, false, false},
        {u"A", 11, false, true},
        {u"0123456789012345678901234567890", 12, false, false},
    };
    // Fonts are numbered in the order they are declared, so the index follows the document.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const FontSpec* font = manager.GetFontSpec(i);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->face, expected[i].face);
        EXPECT_EQ(font->size, expected[i].size);
        EXPECT_EQ(font->bold, expected[i].bold);
        EXPECT_EQ(font->italic, expected[i].italic);
    }
}

class SizeRecordingManager : public CPaintManagerCore {
public:
    SizeRecordingManager() : CPaintManagerCore(NoImages()) {}
    std::vector<SIZE> requested;

protected:
    // Keeps every notification, since GetInitSize can only show the latest size.
    void OnInitSizeChanged(SIZE size) override { requested.push_back(size); }
};

TEST(DialogBuilder, WindowAttributesConfigureTheManager) {
    SizeRecordingManager manager;
    // size appears twice with an unknown attribute before the second, which shows that unknown
    // attributes don't stop the reading and that the last size stays.
    std::unique_ptr<CControlUI> root = BuildLayoutText(
        u"<Window size=\"637,523\" sizebox=\"4,4,6,6\" caption=\"0,0,0,98\" roundcorner=\"5,5\" "
        u"bktrans=\"true\" "
        u"unknown=\"1\" size=\"800,600\"><Label/></Window>",
        &manager);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(manager.requested.size(), 2u) << "the window is told at once, at every size read";
    EXPECT_EQ(manager.requested[0].cx, 637);
    EXPECT_EQ(manager.requested[1].cx, 800);
    EXPECT_EQ(manager.GetInitSize().cy, 600);
    EXPECT_EQ(BoxOf(manager.GetSizeBox()), Box(4, 4, 6, 6));
    EXPECT_EQ(BoxOf(manager.GetCaptionRect()), Box(0, 0, 0, 98));
    EXPECT_EQ(manager.GetRoundCorner().cx, 5);
    EXPECT_TRUE(manager.IsBackgroundTransparent());
}

TEST(DialogBuilder, WindowAttributesNeedARootNamedWindow) {
    // One name differs from Window only in case, the other entirely; both leave the manager's
    // settings untouched.
    for (const std::u16string root : {u"window", u"Dialog"}) {
        SizeRecordingManager manager;
        std::unique_ptr<CControlUI> control = BuildLayoutText(
            u"<" + root + u" size=\"637,523\" caption=\"0,0,0,98\"><Label name=\"l\"/></" + root + u">",
            &manager);
        ASSERT_NE(control, nullptr) << "the controls are built whatever the root is called";
        EXPECT_TRUE(manager.requested.empty());
        EXPECT_EQ(BoxOf(manager.GetCaptionRect()), Box(0, 0, 0, 0));
    }
}

TEST(DialogBuilder, DeeplyNestedLayoutsNeitherOverflowNorLeak) {
    // Deep enough that one stack frame per level would be a danger: at 100 bytes a frame, 100000
    // levels already take about 10 MB.
    constexpr int kDepth = 100000;
    std::u16string layout = u"<Window>";
    for (int i = 0; i < kDepth; ++i) layout += u"<Container>";
    layout += u"<Button name=\"deepest\"/>";
    for (int i = 0; i < kDepth; ++i) layout += u"</Container>";
    layout += u"</Window>";

    CPaintManagerCore manager(NoImages());
    ASSERT_TRUE(manager.AttachDialog(BuildLayoutText(layout, &manager)));
    // Each container gives its whole box to its only child, so the 50 by 40 client area should
    // reach the button unchanged.
    manager.SetClientSize(SIZE{50, 40});
    manager.LayoutIfNeeded();

    CControlUI* deepest = manager.FindControl(u"deepest");
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(BoxOf(deepest->GetPos()), Box(0, 0, 50, 40));
    int depth = 0;
    // Counts the button's ancestors. Window makes no control, so the count equals the number of
    // Container elements.
    for (CControlUI* c = deepest->GetParent(); c; c = c->GetParent()) ++depth;
    EXPECT_EQ(depth, kDepth);
    // The point lies inside every box on the way down, so the hit test has to go through all the
    // levels to reach the button.
    EXPECT_EQ(manager.FindControlAt(POINT{5, 5}), deepest);

    RecordingPaintContext painted;
    manager.GetRoot()->DoPaint(painted, RECT{0, 0, 50, 40});
    EXPECT_TRUE(painted.calls.empty()) << "nothing in this tree has an image or text";
    // Replacing the tree takes the deep one down without recursion.
    ASSERT_TRUE(manager.AttachDialog(std::make_unique<CControlUI>()));
}

}  // namespace
