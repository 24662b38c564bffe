// Aspect-ratio presets and the crop size at full resolution.
#include "app/form1.h"

namespace lumikado {

void TForm1::RadioGroup2Click(void* /*Sender*/) {}

void TForm1::ShowCropSize() {}

}  // namespace lumikado
