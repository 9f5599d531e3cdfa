#pragma once

// The driver's {"cmd":"state","of":"tiles"}: the open triple-tile window's board.
void RegisterTripleTileDriverState();
