#include "door/held_output.h"

namespace door {

void HoldOutput(Door&) {}
void SendHeldOutput(Door&) {}
void DropHeldOutput(Door&) noexcept {}

}  // namespace door
