// The page around the program: its canvas, its keyboard events and its status
// line, reached through the object the page hands to the module as
// `noctivorPage`. Only this unit knows that it runs in a browser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backends/browser/dom_key_translator.h"
#include "shared/byte_string.h"

namespace noctivor::backends::browser {

// Puts 320 x 200 RGBA bytes on the canvas.
void PaintCanvas(const std::uint8_t* rgba);

// The next keydown event on the canvas. The program is suspended (Asyncify)
// until the page has one: no polling, no timer, nothing runs while it waits.
// Nothing when the page abandons the run ("start again").
std::optional<DomKeyEvent> WaitForKeyEvent();

// Drops the events typed ahead.
void DiscardKeyEvents();

// A pause, the program suspended meanwhile.
void PauseMilliseconds(int milliseconds);

// Hands report text to the page, for its status line.
void ShowReportOnPage(const ByteString& text);

// Hands the page the note that says why a run failed (UTF-8), while its
// report still waits for a key.
void ShowNoteOnPage(const std::string& text);

// Hands text written on the screen (prompts, slots, echoes) to the page.
void ShowTextOnPage(const ByteString& text);

}  // namespace noctivor::backends::browser
