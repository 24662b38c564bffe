// Saving the view's picture as a JPEG file under the chosen naming rule.
#include "app/form1.h"

namespace lumikado {

void TForm1::SpeedButton2Click(void* /*Sender*/) {}

}  // namespace lumikado
