// Dialog pages on their way to a client and the client's answers on their way back.
//
// Only the answer values of controls already on the page change: edit and combo box text,
// memo lines, check box and radio button state, combo and list box item index, date. Nothing
// else a client sends (positions, captions, new controls, events) reaches the report.
//
// Pure functions over a page the caller owns; not thread-safe beyond that.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rs {
namespace engine {
class TfrxDialogPage;
}

// The page with its controls as the engine's component XML (the native client's result.frm).
std::string SerializeDialogPage(const engine::TfrxDialogPage& page);

// Reads a page serialised by the native client and copies the answer values of its controls
// onto the controls of the same name and class on page. Throws std::exception when the text is
// not a serialised component.
void ApplyNativeAnswers(engine::TfrxDialogPage& page, std::string_view serialized);

// Applies answers given as request variables (name, 'value'), the fields of the web form: a
// control answers under "<parent>_<name>", radio buttons also under their parent's name (the
// group). A check box or radio button is checked only by an answer that equals its
// "<parent>_<name>" exactly, and is unchecked without an answer. Memo lines come back joined by
// CR LF or LF. Dates are YYYY-MM-DD, item indexes decimal numbers: anything else throws
// engine::ReportError, which fails the preparation.
void ApplyVariableAnswers(engine::TfrxDialogPage& page,
                          const std::vector<std::pair<std::string, std::string>>& variables);

}  // namespace rs
