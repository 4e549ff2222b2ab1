#include "backends/browser/browser_page.h"

#include <emscripten.h>

namespace noctivor::backends::browser {
namespace {

// Flags of a key event, as the page packs them; -1 means the run is abandoned.
constexpr int kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8;
constexpr int kTextSize = 64;

// clang-format off
EM_JS(void, noctivor_paint_canvas, (const std::uint8_t* rgba), {
    Module.noctivorPage.paint(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
});

EM_ASYNC_JS(int, noctivor_wait_key_event, (char* key, int keySize, char* code, int codeSize), {
    const event = await Module.noctivorPage.nextKeyEvent();
    if (!event) return -1;
    stringToUTF8(event.key, key, keySize);
    stringToUTF8(event.code, code, codeSize);
    return (event.shift ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0) | (event.altGraph ? 8 : 0);
});

EM_JS(void, noctivor_discard_key_events, (), {
    Module.noctivorPage.discardKeys();
});

EM_ASYNC_JS(void, noctivor_pause, (int milliseconds), {
    await new Promise((resolve) => setTimeout(resolve, milliseconds));
});

EM_JS(void, noctivor_show_report, (const char* bytes, int length), {
    Module.noctivorPage.report(String.fromCharCode.apply(null, HEAPU8.subarray(bytes, bytes + length)));
});
EM_JS(void, noctivor_show_note, (const char* text), {
    Module.noctivorPage.note(UTF8ToString(text));
});
EM_JS(void, noctivor_show_text, (const char* bytes, int length), {
    Module.noctivorPage.text(String.fromCharCode.apply(null, HEAPU8.subarray(bytes, bytes + length)));
});
// clang-format on

}  // namespace

void PaintCanvas(const std::uint8_t* rgba) { noctivor_paint_canvas(rgba); }

std::optional<DomKeyEvent> WaitForKeyEvent() {
    char key[kTextSize] = {};
    char code[kTextSize] = {};
    const int flags = noctivor_wait_key_event(key, kTextSize, code, kTextSize);
    if (flags < 0) return std::nullopt;
    DomKeyEvent event;
    event.key = key;
    event.code = code;
    event.shift = (flags & kShift) != 0;
    event.ctrl = (flags & kCtrl) != 0;
    event.alt = (flags & kAlt) != 0;
    event.altGraph = (flags & kAltGraph) != 0;
    return event;
}

void DiscardKeyEvents() { noctivor_discard_key_events(); }

void PauseMilliseconds(int milliseconds) { noctivor_pause(milliseconds); }

void ShowReportOnPage(const ByteString& text) { noctivor_show_report(text.data(), static_cast<int>(text.size())); }

void ShowNoteOnPage(const std::string& text) { noctivor_show_note(text.c_str()); }

void ShowTextOnPage(const ByteString& text) { noctivor_show_text(text.data(), static_cast<int>(text.size())); }

}  // namespace noctivor::backends::browser
