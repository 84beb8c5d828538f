-- Item scripts of the sample world: the table the item hooks call.
ItemEnv = ItemEnv or {}
