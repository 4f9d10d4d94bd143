#include "settlement_fixture.h"
