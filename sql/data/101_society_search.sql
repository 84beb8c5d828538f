-- The league list search of a player (page by page over the society table): a part of the league name and
-- of the leader's name (empty: any), the level range (a highest level of 0 or below: no upper bound), the
-- order (0 level, 1 member count, 2 name; the first two from high to low), the page size and the page from 0.
-- Leagues being deleted (state 2 and above) are not listed. Rows: name, leader name, level, state, member
-- count, declaration; @result is the number of leagues that match. The last two arguments are not used.
DELIMITER //

CREATE OR REPLACE PROCEDURE SearchSociety(IN a1 TEXT, IN a2 TEXT, IN a3 INT, IN a4 INT, IN a5 TINYINT, IN a6 INT,
                                          IN a7 INT, IN a8 INT, IN a9 INT)
BEGIN
  DECLARE page_size INT DEFAULT GREATEST(IFNULL(a6, 0), 0);
  DECLARE skip INT DEFAULT GREATEST(IFNULL(a7, 0), 0) * GREATEST(IFNULL(a6, 0), 0);
  DECLARE name_part TEXT DEFAULT IFNULL(a1, '');
  DECLARE leader_part TEXT DEFAULT IFNULL(a2, '');
  SELECT COUNT(*) INTO @result FROM society
   WHERE state < 2
     AND (name_part = '' OR LOCATE(name_part, name) > 0)
     AND (leader_part = '' OR LOCATE(leader_part, leader_name) > 0)
     AND level >= IFNULL(a3, 0) AND (IFNULL(a4, 0) <= 0 OR level <= a4);
  SELECT name, leader_name, level, state, member_count, IFNULL(declaration, '') FROM society
   WHERE state < 2
     AND (name_part = '' OR LOCATE(name_part, name) > 0)
     AND (leader_part = '' OR LOCATE(leader_part, leader_name) > 0)
     AND level >= IFNULL(a3, 0) AND (IFNULL(a4, 0) <= 0 OR level <= a4)
   ORDER BY CASE WHEN a5 = 0 THEN level WHEN a5 = 1 THEN member_count ELSE 0 END DESC, name
   LIMIT skip, page_size;
END //

DELIMITER ;
