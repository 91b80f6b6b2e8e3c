// The station's message box: a modal box with a text and an OK button over the weighing screen, for
// what the operator must acknowledge (a printer that cannot be reached).
#pragma once

#include <string_view>

namespace station {

// Shows the box and returns when the operator has closed it.
void MostrarMensagem(std::string_view texto);

}  // namespace station
