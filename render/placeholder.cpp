namespace vornel {}
