// Planted into a copy of the plug-in: a call of a host operation outside the
// host's contract, made the way the plug-in made it before the list's
// Reserve became optional. The host-import check must reject it.
#include "host/XALLists.h"

void PlantedReservation(XALListValXALBaseUnknown_var& list) { list.Reserve(8); }
