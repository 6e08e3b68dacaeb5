#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Builds one JSON object as UTF-8 text, member by member, in the order they are added. The
// stand-in's records and the driver's answers are made of these.
class JsonObject {
public:
    JsonObject& Add(std::string_view key, std::wstring_view text);
    JsonObject& Add(std::string_view key, std::string_view utf8Text);
    JsonObject& Add(std::string_view key, const char* utf8Text) {
        return Add(key, std::string_view(utf8Text));
    }
    // Spelled out: a bare wide pointer would otherwise pick the bool overload.
    JsonObject& Add(std::string_view key, const wchar_t* text) {
        return Add(key, std::wstring_view(text ? text : L""));
    }
    JsonObject& Add(std::string_view key, const std::wstring& text) {
        return Add(key, std::wstring_view(text));
    }
    JsonObject& Add(std::string_view key, const std::string& utf8Text) {
        return Add(key, std::string_view(utf8Text));
    }
    JsonObject& Add(std::string_view key, long long number);
    JsonObject& Add(std::string_view key, long number) { return Add(key, static_cast<long long>(number)); }
    JsonObject& Add(std::string_view key, int number) { return Add(key, static_cast<long long>(number)); }
    JsonObject& Add(std::string_view key, unsigned long number) {
        return Add(key, static_cast<long long>(number));
    }
    JsonObject& Add(std::string_view key, unsigned int number) {
        return Add(key, static_cast<long long>(number));
    }
    JsonObject& Add(std::string_view key, bool value);
    // A window handle as the number that win-probe reports for it.
    JsonObject& AddWindow(std::string_view key, HWND window);
    // An HRESULT as "0x8000FFFF": readable next to the headers' values.
    JsonObject& AddResult(std::string_view key, HRESULT result);
    JsonObject& AddRect(std::string_view key, const RECT& rect);
    // A value that is already JSON text (an object, an array, null).
    JsonObject& AddRaw(std::string_view key, std::string_view json);

    std::string Text() const { return "{" + m_members + "}"; }

    static std::string Quoted(std::string_view utf8Text);
    static std::string Utf8(std::wstring_view text);

private:
    void Key(std::string_view key);
    std::string m_members;
};
