#include "qzcommdevice.h"
