-- Script texts the operators store for the whole server: the league registry runs every text of kind 0 on the
-- center once the league war record has loaded, at each start (the texts stay stored).
CREATE TABLE IF NOT EXISTS global_gm_cmd (
  id    INT      NOT NULL AUTO_INCREMENT,
  kind  INT      NOT NULL,
  cmd   LONGBLOB NOT NULL,
  PRIMARY KEY (id),
  KEY kind (kind)
) ENGINE=InnoDB;

DELIMITER //

-- The texts of kind a1 in the order they were stored; @result 1.
CREATE OR REPLACE PROCEDURE GetGlobalGMCmd(IN a1 INT)
BEGIN
  SET @result = 1;
  SELECT cmd FROM global_gm_cmd WHERE kind = a1 ORDER BY id;
END //

DELIMITER ;
