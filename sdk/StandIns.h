#pragma once
// The local stand-ins for the outside services, all at once.

namespace sdk {

// The driver's {"cmd":"events"}, {"cmd":"set","what":"ads"} and {"cmd":"set","what":"attribution"}.
void RegisterStandInDriverCommands();
// Every stand-in back to a fresh process: no start, no loaded ads, no values, no listeners (tests).
void ResetStandInsForTests();

}  // namespace sdk
