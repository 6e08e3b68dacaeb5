/*
 * Checks what a window shows when its page cannot load: the HTML that ErrorPageHtml builds around
 * the failed address, and the ErrorPageFlow state that decides when that HTML is written. The flow
 * tests play the window's part by hand, with no browser engine. PageFailed reports a failure, a
 * true answer means a blank page is awaited, and DocumentLoaded for that blank page hands back the
 * HTML. The flow's answers depend on the events before them, so each scenario starts with a fresh
 * flow.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "launcher/ErrorPageFlow.h"
#include "launcher/ErrorPageText.h"
#include "toolkit/core/text/Utf8.h"

namespace {

constexpr char16_t kLoginPage[] = u"http://127.0.0.1:8080/Client/login";

std::string Utf8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// The href of the retry button, as the page holds it (references not decoded).
std::u16string RetryHref(const std::u16string& html) {
    // The id must stand directly before the href for this to match; a page with the attributes in
    // another order reads as having no retry button.
    const std::u16string start = u"id=\"retry\" href=\"";
    const size_t at = html.find(start);
    if (at == std::u16string::npos) return u"(no retry button)";
    // The first raw quote ends the value, so a quote the page failed to escape would cut the
    // result short and fail the comparison.
    const size_t end = html.find(u'"', at + start.size());
    return html.substr(at + start.size(), end - at - start.size());
}

TEST(ErrorPageText, SaysWhatHappenedAndRetriesTheFailedAddress) {
    const std::u16string html = ErrorPageHtml(kLoginPage);
    EXPECT_NE(html.find(u"无法连接到服务器，请检查网络后重试"), std::u16string::npos) << Utf8(html);
    EXPECT_NE(html.find(u"\">重试</a>"), std::u16string::npos) << Utf8(html);
    // This address holds no character that needs escaping, so it must appear in the page
    // unchanged.
    EXPECT_EQ(RetryHref(html), kLoginPage);
    EXPECT_EQ(html.find(u"<script"), std::u16string::npos) << "the retry needs no script";
    EXPECT_LT(html.size(), 1024u) << "small enough to write in one piece";
}

TEST(ErrorPageText, AnAddressCannotLeaveTheRetryButtonsAttribute) {
    const std::u16string html =
        ErrorPageHtml(u"http://game.example/?a=1&b=\"x\"><script>alert('y')</script>");
    // The ampersands that escaping adds are not escaped again: a quote gives &quot; and not
    // &amp;quot;.
    EXPECT_EQ(
        RetryHref(html),
        u"http://game.example/?a=1&amp;b=&quot;x&quot;&gt;&lt;script&gt;alert(&#39;y&#39;)&lt;/script&gt;");
    EXPECT_EQ(html.find(u"<script"), std::u16string::npos);
}

// The order in which a window meets its page's events, and what the flow answers.
TEST(ErrorPageFlow, AFailedPageBringsUpTheErrorPageOnceItsBlankPageHasLoaded) {
    ErrorPageFlow flow;
    EXPECT_FALSE(flow.IsErrorPageNavigation(u"about:blank")) << "the page's own blank page is the page's";
    EXPECT_TRUE(flow.PageFailed(kLoginPage));
    // The same address was the page's own a moment ago; only the pending failure makes it the
    // error page's.
    EXPECT_TRUE(flow.IsErrorPageNavigation(u"about:blank"));
    EXPECT_FALSE(flow.IsErrorPageNavigation(kLoginPage));
    EXPECT_EQ(flow.RetryAddress(), std::nullopt) << "not shown yet";

    const std::optional<std::u16string> page = flow.DocumentLoaded(u"about:blank");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, ErrorPageHtml(kLoginPage));
    EXPECT_EQ(flow.RetryAddress(), std::optional<std::u16string_view>(kLoginPage));
    EXPECT_FALSE(flow.IsErrorPageNavigation(u"about:blank"));
    EXPECT_EQ(flow.DocumentLoaded(u"about:blank"), std::nullopt) << "written once";
    EXPECT_TRUE(flow.RetryAddress().has_value()) << "still on show";

    // The player retries and the page loads: the error page is gone.
    EXPECT_EQ(flow.DocumentLoaded(kLoginPage), std::nullopt);
    EXPECT_EQ(flow.RetryAddress(), std::nullopt);
}

TEST(ErrorPageFlow, ARetryThatFailsAgainShowsTheErrorPageAgain) {
    ErrorPageFlow flow;
    ASSERT_TRUE(flow.PageFailed(kLoginPage));
    ASSERT_TRUE(flow.DocumentLoaded(u"about:blank").has_value());
    // The error page is still on show here, and a new failure must start the whole cycle over.
    EXPECT_TRUE(flow.PageFailed(kLoginPage));
    EXPECT_TRUE(flow.DocumentLoaded(u"about:blank").has_value());
}

TEST(ErrorPageFlow, TheErrorPageFailingInTurnShowsNothing) {
    // An engine that loads nothing fails the blank page too.
    ErrorPageFlow flow;
    ASSERT_TRUE(flow.PageFailed(kLoginPage));
    EXPECT_FALSE(flow.PageFailed(u"about:blank"));
    EXPECT_FALSE(flow.IsErrorPageNavigation(u"about:blank")) << "given up";
    EXPECT_EQ(flow.DocumentLoaded(u"about:blank"), std::nullopt);
    EXPECT_EQ(flow.RetryAddress(), std::nullopt);
}

TEST(ErrorPageFlow, OnlyWebAddressesThatFailGetTheErrorPage) {
    for (const char16_t* address : {u"about:blank", u"res://ieframe.dll/dnserror.htm", u"file:///C:/x.html",
                                    u"javascript:void(0)", u""}) {
        // A fresh flow for each address, so that no answer rests on an earlier failure.
        ErrorPageFlow flow;
        EXPECT_FALSE(flow.PageFailed(address)) << Utf8(address);
        EXPECT_EQ(flow.DocumentLoaded(u"about:blank"), std::nullopt) << Utf8(address);
    }
    ErrorPageFlow flow;
    // The scheme is matched without regard to case.
    EXPECT_TRUE(flow.PageFailed(u"HTTPS://game.example/"));
}

TEST(ErrorPageFlow, APageThatLoadsMeanwhileTakesThePlaceOfTheErrorPage) {
    ErrorPageFlow flow;
    ASSERT_TRUE(flow.PageFailed(kLoginPage));
    // Another document arriving first cancels the pending error page, so the checks below find
    // nothing awaited.
    EXPECT_EQ(flow.DocumentLoaded(u"http://127.0.0.1:8080/other"), std::nullopt);
    EXPECT_FALSE(flow.IsErrorPageNavigation(u"about:blank"));
    EXPECT_EQ(flow.DocumentLoaded(u"about:blank"), std::nullopt) << "no error page over a later blank page";
}

}  // namespace
