#pragma once
// The instruction model: include this to read a finished model.
#include "instructions/Model/Bricks.h"
#include "instructions/Model/BuildingTree.h"
#include "instructions/Model/Cameras.h"
#include "instructions/Model/Entries.h"
#include "instructions/Model/Graph.h"
#include "instructions/Model/ModelObject.h"
#include "instructions/Model/Values.h"
#include "instructions/Model/Views.h"
