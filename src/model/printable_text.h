#pragma once

#include <string>
#include <string_view>

#include "model/service_usage.h"

namespace tarvenix::PrintableText {

// `text` safe to print on a terminal or hand to a renderer: every control character (C0 with tab
// and line feed, DEL, C1), every bidirectional embedding, override or isolate, the line and
// paragraph separators, and every byte that is not UTF-8 become U+FFFD. Texts from the vendors
// go through here before any output; the line feeds an output puts between lines are its own.
std::string clean(std::string_view text);

// The record with every text in it cleaned: plan, rows, error and warnings.
ServiceUsage clean(const ServiceUsage& usage);

// `text` with the characters Pango and HTML markup read (&, <, >, ", ') written as entities, for
// hosts that render markup: waybar's module, the tray item's tooltip, a notification's body.
std::string escapeMarkup(std::string_view text);

}  // namespace tarvenix::PrintableText
