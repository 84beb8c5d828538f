-- Houses: a role's stored house actor, and the stored actors of a league's members who hold land, with the
-- plot they hold.
DELIMITER //

-- The id of role a1's stored actor of template a2 (no row: he has none).
CREATE OR REPLACE PROCEDURE GetRoleHouse(IN a1 TEXT, IN a2 INT UNSIGNED)
BEGIN
  SET @result = 1;
  SELECT uuid FROM saved_npc WHERE master_uuid = a1 AND template_id = a2 ORDER BY uuid LIMIT 1;
END //

-- The stored actors of template a3 of league a1's members who hold land (a2 set: of that member only), in the
-- columns of QueryNpcMapRelation (no placement: 0, 0, 0) and the member's plot as column 16.
CREATE OR REPLACE PROCEDURE QueryLandAndHouse(IN a1 TEXT, IN a2 TEXT, IN a3 INT)
BEGIN
  SET @result = 1;
  SELECT n.uuid, n.master_uuid, n.master_name, n.template_id, n.life, n.mana, n.level, n.status_blob, n.user_rec,
         n.create_time, n.name, n.describe_text, n.value_rec, 0, 0, 0, m.land_apply
    FROM saved_npc n JOIN society_member m ON m.role_uuid = n.master_uuid
    WHERE m.society_uuid = a1 AND m.land_apply > 0 AND n.template_id = a3
      AND (a2 IS NULL OR a2 = '' OR n.master_uuid = a2)
    ORDER BY m.land_apply, n.uuid;
END //

DELIMITER ;
