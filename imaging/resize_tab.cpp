// The resize tab: linked size fields, apply and undo.
#include "app/form1.h"

namespace lumikado {

void TForm1::EnterResizeTab() {}

void TForm1::Edit1Change(void* /*Sender*/) {}

void TForm1::Edit2Change(void* /*Sender*/) {}

void TForm1::SpeedButton3Click(void* /*Sender*/) {}

void TForm1::SpeedButton4Click(void* /*Sender*/) {}

}  // namespace lumikado
