#include "../../high/Local.h"
