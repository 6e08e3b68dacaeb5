#include "launcher/ErrorPageText.h"

namespace {

// Small on purpose: it is written into the page in one piece. No pure green (0, 255, 0)
// anywhere, since the login frame shows the desktop through that colour.
constexpr std::u16string_view kHead =
    u"<html><head><title>无法连接到服务器</title><style>"
    u"html,body{margin:0;height:100%;overflow:hidden;background:#f2f3f5;color:#333;"
    u"font:15px 'Microsoft YaHei',SimSun,sans-serif}"
    u"div{position:absolute;top:50%;width:100%;margin-top:-44px;text-align:center}"
    u"a{display:inline-block;margin-top:18px;padding:7px 32px;border:1px solid #1f5fbf;"
    u"background:#2b74d8;color:#fff;text-decoration:none}"
    u"</style></head><body><div><p>";

void AppendAttributeText(std::u16string& html, std::u16string_view text) {
    for (const char16_t unit : text) {
        switch (unit) {
            case u'&':
                html += u"&amp;";
                break;
            case u'"':
                html += u"&quot;";
                break;
            case u'\'':
                html += u"&#39;";
                break;
            case u'<':
                html += u"&lt;";
                break;
            case u'>':
                html += u"&gt;";
                break;
            default:
                html += unit;
        }
    }
}

}  // namespace

std::u16string ErrorPageHtml(std::u16string_view failedAddress) {
    std::u16string html(kHead);
    html += kErrorPageMessage;
    html += u"</p><a id=\"";
    html += kErrorPageRetryId;
    html += u"\" href=\"";
    AppendAttributeText(html, failedAddress);
    html += u"\">";
    html += kErrorPageRetryText;
    html += u"</a></div></body></html>";
    return html;
}
