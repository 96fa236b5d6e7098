// placeholder until the virtual processor lands
