#pragma once

// The driver's {"cmd":"state","of":"wallet"}: whether the overlay is open and shown, the balances
// (from the store when it is not open), the piggy bank, the cadence counters, the bursts in flight
// and the pop-ups showing. Also {"of":"goals"}, the stored goal lists, and {"of":"rank"}, the rows of
// the open rank window.
void RegisterWalletDriverState();
