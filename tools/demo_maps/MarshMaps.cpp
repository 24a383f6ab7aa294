// The maps out on the fen, reached by the east gate and the world map: the Eelmarsh
// Landing and the far places of the world map.
#include "DemoMapKit.h"

namespace demomaps {

std::vector<DemoMap> marshMaps() {
    return {};
}

} // namespace demomaps
