#pragma once

// The design's key handlers take Windows virtual-key codes: the rules that read keys and the windows that
// translate Qt's keys into them share these.
namespace Teclado {
constexpr int Backspace = 8;
constexpr int Enter = 13;
constexpr int Control = 17;
constexpr int Esc = 27;
constexpr int Baixo = 40;
constexpr int F1 = 112;
constexpr int F2 = 113;
constexpr int F9 = 120;
constexpr int F12 = 123;
} // namespace Teclado
