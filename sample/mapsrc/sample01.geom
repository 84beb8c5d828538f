f sample01.obj
