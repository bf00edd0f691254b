#pragma once

// Registers the compiled-in pictures (":/harrowfinch/..."); safe to call more than once.
void harrowfinchInitResources();
