#!/usr/bin/env python3
"""Writes the sample NPC template table: every column the table declares, 0 unless a row below sets it.

usage: make_npctemplate.py OUT.txt
"""
import sys


def columns():
    c = ["npcta_id", "npcta_mapid", "npcta_name", "npcta_type"]
    c += ["npcta_cate_%d" % i for i in range(3)]
    c += ["npcta_pkmode", "npcta_headimage", "npcta_res", "npcta_radius", "npcta_buffid_onrevive",
          "npcta_buffid_ondeath", "npcta_drop"]
    c += ["npcta_instance_drop_%d" % i for i in range(3)]
    c += ["npcta_dlgtime", "npcta_dlgstyle", "npcta_dlgid", "npcta_relaxdlg_timeintv"]
    c += ["npcta_relaxdlg_id%d" % i for i in range(8)]
    c += ["npcta_function", "npcta_runspeed", "npcta_attackspeed", "npcta_special_flag", "npcta_ministun_dmg_p",
          "npcta_ministun_rec_type", "npcta_ministun_rec_param", "npcta_summon_count", "npcta_reviveframe",
          "npcta_deathlieframe", "npcta_deathmovieid", "npcta_aitype", "npcta_server_aiflags", "npcta_ai_atkattr"]
    c += ["npcta_ai_param_%d" % i for i in range(40)]
    c += ["npcta_client_aitype", "npcta_client_aiflags"]
    c += ["npcta_cai_param_%d" % i for i in range(10)]
    for f in ["killexp", "life", "mana", "ministun", "ministunresist", "explode", "exploderist"]:
        c += ["npcta_%s_%d" % (f, i) for i in range(16)]
    for f in ["low", "high"]:
        c += ["npcta_dot%d_damage_%s_%d" % (a, f, b) for a in range(2) for b in range(16)]
    c += ["npcta_dot%d_defense_%d" % (a, b) for a in range(2) for b in range(8)]
    c += ["npcta_save_uuid", "npcta_cansave", "npcta_npc_autopath"]
    c += ["npcta_skill_%d" % i for i in range(30)]
    c += ["npcta_skill_passive", "npcta_barrier", "npcta_barrier_autoflag"]
    c += ["npcta_strength_lmt_%d" % i for i in range(4)] + ["npcta_strength_recov_%d" % i for i in range(4)]
    for f in ["anger_lmt", "anger_decay", "threat_decay", "physical_ministun_resist", "magical_ministun_resist"]:
        c += ["npcta_%s_%d" % (f, i) for i in range(16)]
    for f in ["liferecovery", "manarecovery", "ignore_resist", "dec_dmg", "phyval", "magval", "elemval"]:
        c += ["npcta_%s_%d" % (f, i) for i in range(12)]
    for a in range(4):
        c += ["npcta_appendattr_type_%d" % a, "npcta_appendattr_subtype_%d" % a]
        c += ["npcta_appendattr_val_%d_%d" % (a, v) for v in range(12)]
    c += ["npcta_elembuffid_%d" % i for i in range(5)]
    c += ["npcta_physical_ministun_recovery", "npcta_magical_ministun_recovery", "npcta_physical_fix_ministun_time",
          "npcta_magical_fix_ministun_time", "npcta_force_use_figureflag", "npcta_figure_flag", "npcta_taskstep_ef",
          "npcta_delta_heated_pause", "npcta_force_ministun_type", "npcta_force_ministun_param"]
    c += ["npcta_healthbar_size_%d" % i for i in range(3)]
    c += ["npcta_hurtstate_bloodperc", "npcta_dlg_movie_style"]
    c += ["npcta_dlg_sound_%d" % i for i in range(5)]
    c += ["npcta_introduce"]
    c += ["npcta_drop_strategy_%d_%d_%d" % (s, o, a) for s in range(4) for o in range(2) for a in range(9)]
    c += ["npcta_npc_task_rela_%d" % i for i in range(3)]
    c += ["npcta_npc_task_rp", "npcta_npc_task_special_ef", "npcta_flag_param", "npcta_flag_param_x",
          "npcta_flag_param_y", "npcta_spawn_flag", "npcta_flag_click_param", "npcta_flag_click_param_x",
          "npcta_flag_click_param_y", "npcta_npc_autopath_fix"]
    assert len(c) == 662
    return c


TEXT = {"npcta_name", "npcta_headimage", "npcta_save_uuid", "npcta_npc_autopath", "npcta_introduce",
        "npcta_flag_param", "npcta_flag_click_param", "npcta_npc_autopath_fix"} | {"npcta_dlg_sound_%d" % i for i in range(5)}


def per_group(row, name, n, values):
    """Sets the same coefficients in each of the four level groups of a block (n columns per group)."""
    for g in range(4):
        for i, v in enumerate(values):
            row["%s_%d" % (name, g * n + i)] = v


def common(row):
    row["npcta_hurtstate_bloodperc"] = -1
    row["npcta_attackspeed"] = 100
    row["npcta_ministun_dmg_p"] = 100
    row["npcta_ministun_rec_type"] = 1
    for g in range(4):
        row["npcta_strength_lmt_%d" % g] = 100


def drops(row):
    """The monsters' drop strategies, the same in every level variant: option 0 (r up to 6000) one money draw of
    money rule 1 and one item draw of item rule 1, option 1 (the rest) one or two money draws."""
    for s in range(4):
        for a, v in enumerate([0, 6000, 1, 1, 1, 1, 1, 1, 0]):
            row["npcta_drop_strategy_%d_0_%d" % (s, a)] = v
        for a, v in enumerate([6000, 10000, 1, 0, 1, 2, 0, 0, 0]):
            row["npcta_drop_strategy_%d_1_%d" % (s, a)] = v


def fighter(row, life, killexp):
    """A monster's life, mana, kill experience, ministun resistance, damage and defence circles."""
    per_group(row, "npcta_life", 4, life)
    per_group(row, "npcta_mana", 4, [100, 0, 5, 50])
    per_group(row, "npcta_killexp", 4, killexp)
    per_group(row, "npcta_ministunresist", 4, [100, 0, 2, 50])
    for k in range(2):
        per_group(row, "npcta_dot%d_damage_low" % k, 4, [100, 0, 3, 5])
        per_group(row, "npcta_dot%d_damage_high" % k, 4, [100, 0, 4, 10])
        per_group(row, "npcta_dot%d_defense" % k, 2, [2, 5])
    drops(row)


def rows():
    profs = ["Knight", "Archer", "Warlock", "Creator", "Wanderer"]
    out = []
    for prof in range(5):
        for sex in range(2):
            r = {"npcta_name": "%s %s" % (profs[prof], "Woman" if sex else "Man"), "npcta_type": 0,
                 "npcta_res": 1, "npcta_barrier": 1}
            common(r)
            for g in range(4):
                r["npcta_strength_recov_%d" % g] = 5
            out.append(r)
    # The boar fights with skill 8, which its AI's parameter 0 names.
    boar = {"npcta_name": "Wild Boar", "npcta_type": 1, "npcta_pkmode": 5, "npcta_res": 2, "npcta_aitype": 1,
            "npcta_reviveframe": 100, "npcta_deathlieframe": 60, "npcta_radius": 60, "npcta_ai_param_0": 8,
            "npcta_skill_0": 8}
    common(boar)
    # Circles (percent, a, b, c): ((a L + b) L + c) x percent / 100.
    fighter(boar, [100, 0, 20, 100], [100, 0, 5, 10])
    out.append(boar)
    elder = {"npcta_name": "Elder Aldric", "npcta_type": 2, "npcta_res": 3, "npcta_radius": 400, "npcta_dlgid": 1,
             "npcta_dlgstyle": 1, "npcta_special_flag": 1 << 21}
    common(elder)
    per_group(elder, "npcta_life", 4, [100, 0, 0, 1000])
    out.append(elder)
    # The grey wolf, and the bodies of the pets (type 3): the fox cub and the stone turtle.
    for name, kind in [("Grey Wolf", 1), ("Fox Cub", 3), ("Stone Turtle", 3)]:
        beast = {"npcta_name": name, "npcta_type": kind, "npcta_pkmode": 5, "npcta_res": 2, "npcta_aitype": 1,
                 "npcta_reviveframe": 8000, "npcta_deathlieframe": 60, "npcta_radius": 60}
        common(beast)
        fighter(beast, [100, 0, 20, 150], [100, 0, 5, 15])
        out.append(beast)
    # The cave's director: a dialogue NPC of AI type 2.
    director = {"npcta_name": "Cave Director", "npcta_type": 2, "npcta_res": 3, "npcta_radius": 300,
                "npcta_dlgid": 1, "npcta_dlgstyle": 1, "npcta_special_flag": 1 << 21, "npcta_aitype": 2}
    common(director)
    per_group(director, "npcta_life", 4, [100, 0, 0, 1000])
    out.append(director)
    # Template ids are row numbers: unused rows lead up to the league map's actors, the house (659, saved with
    # its map) and the land licence (661).
    for tid in range(len(out) + 1, 662):
        if tid in (659, 661):
            r = {"npcta_name": "House" if tid == 659 else "Land Licence", "npcta_type": 2, "npcta_res": 3,
                 "npcta_radius": 400, "npcta_dlgstyle": 1, "npcta_special_flag": 1 << 21}
            common(r)
            if tid == 659:
                r["npcta_cansave"] = 1
        else:
            r = {"npcta_name": "Unused", "npcta_type": 1}
        per_group(r, "npcta_life", 4, [100, 0, 0, 1000])
        out.append(r)
    for i, r in enumerate(out):
        r["npcta_id"] = i + 1
    return out


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_npctemplate.py OUT.txt\n")
        return 2
    cols = columns()
    lines = ["\t".join(cols), "\t".join("0" for _ in cols)]
    for r in rows():
        lines.append("\t".join(str(r.get(c, "" if c in TEXT else 0)) for c in cols))
    with open(sys.argv[1], "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
