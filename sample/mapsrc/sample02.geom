f sample02.obj
