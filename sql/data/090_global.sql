-- The server's global data records: one blob per record id (record 1: the center's map data).
CREATE TABLE IF NOT EXISTS global_data (
  id     INT      NOT NULL,
  data   LONGBLOB NULL,
  PRIMARY KEY (id)
) ENGINE=InnoDB;

DELIMITER //

-- One record: @result 1, with one row (the blob) when the record was stored and none otherwise.
CREATE OR REPLACE PROCEDURE GetGlobal(IN p_id INT)
BEGIN
  SET @result = 1;
  SELECT data FROM global_data WHERE id = p_id;
END //

-- Stores (replaces) one record; @result 1.
CREATE OR REPLACE PROCEDURE SetGlobal(IN p_id INT, IN p_data LONGBLOB)
BEGIN
  INSERT INTO global_data (id, data) VALUES (p_id, p_data) ON DUPLICATE KEY UPDATE data = VALUES(data);
  SET @result = 1;
END //

DELIMITER ;
