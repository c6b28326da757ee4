#include "ZtGridInternal.h"

#include <QKeyEvent>
#include <iterator>

namespace {

// Qt keys with consecutive codes and the virtual key code of the first: on the main keyboard, and on the numeric
// keypad where it has a code of its own there (0: the same code).
struct KeyCodes {
    int First;
    int Last;
    int Code;
    int KeypadCode;
};

constexpr KeyCodes Key(Qt::Key key, int code, int keypadCode = 0) {
    return {key, key, code, keypadCode};
}

constexpr KeyCodes Keys(Qt::Key first, Qt::Key last, int code, int keypadCode = 0) {
    return {first, last, code, keypadCode};
}

// Without a scan code (events made by programs, the offscreen platform) Qt's name of a key is all there is, and it
// names the key by the character it types: the shifted characters of a US keyboard stand for the key they are on,
// "!" is the key 1, and other letters than A to Z have no code.
constexpr KeyCodes VirtualKeys[] = {
    Key(Qt::Key_Backspace, 8),
    Key(Qt::Key_Tab, 9),
    Key(Qt::Key_Backtab, 9),
    Key(Qt::Key_Clear, 12), // keypad 5 without Num Lock
    Key(Qt::Key_Return, 13),
    Key(Qt::Key_Enter, 13),
    Key(Qt::Key_Shift, 16),
    Key(Qt::Key_Control, 17),
    Key(Qt::Key_Alt, 18),
    Key(Qt::Key_AltGr, 18),
    Key(Qt::Key_Pause, 19),
    Key(Qt::Key_CapsLock, 20),
    Key(Qt::Key_Escape, 27),
    Key(Qt::Key_Space, 32),
    Key(Qt::Key_PageUp, 33),
    Key(Qt::Key_PageDown, 34),
    Key(Qt::Key_End, 35),
    Key(Qt::Key_Home, 36),
    Key(Qt::Key_Left, 37),
    Key(Qt::Key_Up, 38),
    Key(Qt::Key_Right, 39),
    Key(Qt::Key_Down, 40),
    Key(Qt::Key_Select, 41),
    Key(Qt::Key_Printer, 42),
    Key(Qt::Key_Execute, 43),
    Key(Qt::Key_Print, 44), // Print Screen
    Key(Qt::Key_SysReq, 44),
    Key(Qt::Key_Insert, 45),
    Key(Qt::Key_Delete, 46),
    Key(Qt::Key_Help, 47),
    Keys(Qt::Key_0, Qt::Key_9, 48, 96),
    Key(Qt::Key_ParenRight, 48),
    Key(Qt::Key_Exclam, 49),
    Key(Qt::Key_At, 50),
    Key(Qt::Key_NumberSign, 51),
    Key(Qt::Key_Dollar, 52),
    Key(Qt::Key_Percent, 53),
    Key(Qt::Key_AsciiCircum, 54),
    Key(Qt::Key_Ampersand, 55),
    Key(Qt::Key_Asterisk, 56, 106),
    Key(Qt::Key_ParenLeft, 57),
    Keys(Qt::Key_A, Qt::Key_Z, 65),
    Key(Qt::Key_Meta, 91), // the Windows key
    Key(Qt::Key_Super_L, 91),
    Key(Qt::Key_Super_R, 92),
    Key(Qt::Key_Menu, 93),
    Key(Qt::Key_Sleep, 95),
    Keys(Qt::Key_F1, Qt::Key_F24, 112),
    Key(Qt::Key_NumLock, 144),
    Key(Qt::Key_ScrollLock, 145),
    Key(Qt::Key_Back, 166),
    Key(Qt::Key_Forward, 167),
    Key(Qt::Key_Refresh, 168),
    Key(Qt::Key_Stop, 169),
    Key(Qt::Key_Search, 170),
    Key(Qt::Key_Favorites, 171),
    Key(Qt::Key_HomePage, 172),
    Key(Qt::Key_VolumeMute, 173),
    Key(Qt::Key_VolumeDown, 174),
    Key(Qt::Key_VolumeUp, 175),
    Key(Qt::Key_MediaNext, 176),
    Key(Qt::Key_MediaPrevious, 177),
    Key(Qt::Key_MediaStop, 178),
    Key(Qt::Key_MediaPlay, 179),
    Key(Qt::Key_MediaTogglePlayPause, 179),
    Key(Qt::Key_LaunchMail, 180),
    Key(Qt::Key_LaunchMedia, 181),
    Key(Qt::Key_Launch0, 182),
    Key(Qt::Key_Launch1, 183),
    Key(Qt::Key_Semicolon, 186),
    Key(Qt::Key_Colon, 186),
    Key(Qt::Key_Equal, 187),
    Key(Qt::Key_Plus, 187, 107),
    Key(Qt::Key_Comma, 188, 110), // the keypad's decimal key where it types a comma
    Key(Qt::Key_Less, 188),
    Key(Qt::Key_Minus, 189, 109),
    Key(Qt::Key_Underscore, 189),
    Key(Qt::Key_Period, 190, 110),
    Key(Qt::Key_Greater, 190),
    Key(Qt::Key_Slash, 191, 111),
    Key(Qt::Key_Question, 191),
    Key(Qt::Key_QuoteLeft, 192),
    Key(Qt::Key_AsciiTilde, 192),
    Key(Qt::Key_BracketLeft, 219),
    Key(Qt::Key_BraceLeft, 219),
    Key(Qt::Key_Backslash, 220),
    Key(Qt::Key_Bar, 220),
    Key(Qt::Key_BracketRight, 221),
    Key(Qt::Key_BraceRight, 221),
    Key(Qt::Key_Apostrophe, 222),
    Key(Qt::Key_QuoteDbl, 222),
    Key(Qt::Key_Play, 250),
    Key(Qt::Key_Zoom, 251),
};

// The keys that type characters, by their place: each row of the keyboard from the evdev code of its first key, with
// the codes a US keyboard gives them (0 ends a row). Every layout gives a key the same code, so the Russian letters
// report the Latin ones on their keys, as they do on the platform whose codes these are.
struct KeyRow {
    unsigned FirstEvdev;
    int Codes[12];
};

constexpr KeyRow TypingKeys[] = {
    {2, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 189, 187}},  // 1 to =
    {16, {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 219, 221}}, // Q to ]
    {30, {'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 186, 222, 192}}, // A to `
    {43, {220, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 188, 190, 191}},      // \ to /
    {86, {226}},                                                        // beside Left Shift on ISO keyboards
};

// Linux desktops, X11 and Wayland alike, give the XKB keycode as the scan code: the evdev code plus 8.
int TypingKeyCode(quint32 scanCode) {
    constexpr quint32 EvdevOffset = 8;
    if (scanCode < EvdevOffset) return 0;
    const quint32 evdev = scanCode - EvdevOffset;
    for (const KeyRow& row : TypingKeys)
        if (evdev >= row.FirstEvdev && evdev - row.FirstEvdev < std::size(row.Codes))
            return row.Codes[evdev - row.FirstEvdev];
    return 0;
}

} // namespace

int ztgrid::VirtualKey(const QKeyEvent& event) {
    if (const int code = TypingKeyCode(event.nativeScanCode())) return code;
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    for (const KeyCodes& codes : VirtualKeys) {
        if (key < codes.First || key > codes.Last) continue;
        const int first = keypad && codes.KeypadCode ? codes.KeypadCode : codes.Code;
        return first + (key - codes.First);
    }
    return 0;
}
