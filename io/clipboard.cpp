// Cut, copy and paste by the edit tab's buttons and by Ctrl+X, Ctrl+C, Ctrl+V.
#include "app/form1.h"

namespace lumikado {

void TForm1::SpeedButton9Click(void* /*Sender*/) {}

void TForm1::SpeedButton10Click(void* /*Sender*/) {}

void TForm1::SpeedButton11Click(void* /*Sender*/) {}

void TForm1::FormKeyDown(void* /*Sender*/, uint16_t& /*Key*/, TShiftState /*Shift*/) {}

}  // namespace lumikado
